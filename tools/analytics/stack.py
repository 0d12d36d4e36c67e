#!/usr/bin/env python3
"""The analytics stack on 127.0.0.1: ClickHouse behind nginx.

nginx terminates TLS with a certificate signed by a CA the script makes, checks
the game's access token, limits body size and the rate per client, and forwards
one fixed INSERT into pictolink.events to ClickHouse's HTTP interface as a user
confined to that database. The dashboard is served by the same nginx, behind a
password, and reads through a read-only ClickHouse user with fixed queries.

Everything lives in one folder: configurations, data, logs, keys and the
generated secrets (never in the repository). Ports are free ones taken at start.

    stack.py up DIR [--shards N]   start (N ClickHouse servers; 1 by default)
    stack.py down DIR              stop what up started
    stack.py info DIR              print the addresses and files as JSON
    stack.py hint DIR              say how to open the dashboard and point the game at the stack
"""
import argparse
import base64
import hashlib
import json
import os
import re
import secrets
import shutil
import signal
import socket
import subprocess
import sys
import time
import urllib.error
import urllib.parse
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

# What the device sends; the collector adds the rest.
EVENT_FIELDS = """
    v UInt8,
    install_id String,
    seq UInt64,
    session_id String,
    kind String,
    status String,
    name String,
    level UInt32,
    client_ms Int64,
    sent_ms Int64,
    dropped UInt64
"""
# Time of arrival (UTC) and how far the device's clock was off when it sent.
EVENTS_COLUMNS = EVENT_FIELDS + """,
    received DateTime MATERIALIZED now(),
    clock_skew_ms Int64 MATERIALIZED toInt64(now()) * 1000 - sent_ms,
    first_copy UInt32 MATERIALIZED 4294967295 - toUInt32(now())
"""
# Day partitions follow the device's clock at the event, which a retry keeps:
# a batch sent again lands in the partition of its first copy and is merged away.
# Of the copies of one event the first to arrive stays (the highest first_copy),
# so a later row under the same id cannot write over what the device sent.
EVENTS_ENGINE = ("ReplacingMergeTree(first_copy) PARTITION BY toDate(toDateTime(intDiv(client_ms, 1000))) "
                 "ORDER BY (install_id, seq)")

INSERT_SQL = "INSERT INTO pictolink.events FORMAT JSONEachRow"

DATE_RE = "^[0-9]{4}-[0-9]{2}-[0-9]{2}$"


class StackError(Exception):
    pass


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def engines_missing():
    """What this machine lacks to run the stack, as a list of program names."""
    return [p for p in ("clickhouse-server", "nginx", "openssl") if shutil.which(p) is None]


def sha256(text):
    return hashlib.sha256(text.encode()).hexdigest()


def write(path, text, mode=0o644):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, mode)


def run(cmd, **kw):
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **kw)
    if r.returncode != 0:
        raise StackError("%s failed: %s" % (cmd[0], r.stdout.strip()))
    return r.stdout


class Stack:
    def __init__(self, folder):
        self.dir = os.path.abspath(folder)
        self.state_file = os.path.join(self.dir, "stack.json")
        self.state = {}
        self.procs = {}  # what this process started, by name
        if os.path.exists(self.state_file):
            with open(self.state_file) as f:
                self.state = json.load(f)

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def save(self):
        write(self.state_file, json.dumps(self.state, indent=2) + "\n", 0o600)

    # ---- secrets and keys ----

    def make_secrets(self):
        s = self.state.setdefault("secrets", {})
        for name in ("admin", "ingest", "reader", "dashboard"):
            s.setdefault(name, secrets.token_urlsafe(24))
        if os.environ.get("PICTOLINK_DASHBOARD_PASSWORD"):
            s["dashboard"] = os.environ["PICTOLINK_DASHBOARD_PASSWORD"]
        token_file = os.environ.get("PICTOLINK_INGEST_TOKEN_FILE")
        if token_file:
            with open(token_file) as f:
                token = f.read().strip()
        else:
            token = s.setdefault("token", secrets.token_urlsafe(32))
        s["token"] = token
        write(self.path("secrets", "ingest.token"), token + "\n", 0o600)
        os.chmod(self.path("secrets"), 0o700)

    def make_certificates(self):
        tls = self.path("tls")
        os.makedirs(tls, exist_ok=True)
        if os.path.exists(os.path.join(tls, "server.crt")):
            return
        ca_key, ca_crt = os.path.join(tls, "ca.key"), os.path.join(tls, "ca.crt")
        key, csr, crt = (os.path.join(tls, n) for n in ("server.key", "server.csr", "server.crt"))
        run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", ca_key, "-out", ca_crt, "-days", "30", "-subj", "/CN=Pictolink analytics test CA",
             "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"])
        run(["openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", key, "-out", csr, "-subj", "/CN=localhost"])
        ext = os.path.join(tls, "server.ext")
        write(ext, "subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
                   "keyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n")
        run(["openssl", "x509", "-req", "-in", csr, "-CA", ca_crt, "-CAkey", ca_key, "-CAcreateserial",
             "-out", crt, "-days", "30", "-extfile", ext])
        for f in (ca_key, key):
            os.chmod(f, 0o600)

    # ---- ClickHouse ----

    def clickhouse_config(self, i, shards):
        d = self.path("clickhouse%d" % i)
        for sub in ("data", "tmp", "log", "user_files"):
            os.makedirs(os.path.join(d, sub), exist_ok=True)
        p = self.state["clickhouse"][i]
        remote = "".join(
            "<shard><replica><host>127.0.0.1</host><port>%d</port><user>default</user><password>%s</password>"
            "</replica></shard>" % (c["tcp"], self.state["secrets"]["admin"]) for c in self.state["clickhouse"])
        write(os.path.join(d, "config.xml"), """<?xml version="1.0"?>
<yandex>
  <logger><level>warning</level><log>{d}/log/server.log</log><errorlog>{d}/log/error.log</errorlog>
    <size>10M</size><count>2</count></logger>
  <http_port>{http}</http_port>
  <tcp_port>{tcp}</tcp_port>
  <listen_host>127.0.0.1</listen_host>
  <path>{d}/data/</path>
  <tmp_path>{d}/tmp/</tmp_path>
  <user_files_path>{d}/user_files/</user_files_path>
  <format_schema_path>{d}/format_schemas/</format_schema_path>
  <users_config>users.xml</users_config>
  <default_profile>default</default_profile>
  <default_database>default</default_database>
  <timezone>UTC</timezone>
  <mark_cache_size>67108864</mark_cache_size>
  <uncompressed_cache_size>67108864</uncompressed_cache_size>
  <max_concurrent_queries>64</max_concurrent_queries>
  <remote_servers><pictolink_shards>{remote}</pictolink_shards></remote_servers>
</yandex>
""".format(d=d, http=p["http"], tcp=p["tcp"], remote=remote), 0o600)
        s = self.state["secrets"]
        write(os.path.join(d, "users.xml"), """<?xml version="1.0"?>
<yandex>
  <profiles>
    <default><max_memory_usage>1000000000</max_memory_usage></default>
    <ingest><max_memory_usage>300000000</max_memory_usage><max_execution_time>30</max_execution_time>
      <input_format_skip_unknown_fields>0</input_format_skip_unknown_fields></ingest>
    <reader><readonly>1</readonly><max_memory_usage>500000000</max_memory_usage>
      <max_execution_time>30</max_execution_time></reader>
  </profiles>
  <users>
    <default><password_sha256_hex>{admin}</password_sha256_hex><networks><ip>127.0.0.1</ip></networks>
      <profile>default</profile><quota>default</quota></default>
    <ingest><password_sha256_hex>{ingest}</password_sha256_hex><networks><ip>127.0.0.1</ip></networks>
      <profile>ingest</profile><quota>default</quota>
      <allow_databases><database>pictolink</database></allow_databases></ingest>
    <reader><password_sha256_hex>{reader}</password_sha256_hex><networks><ip>127.0.0.1</ip></networks>
      <profile>reader</profile><quota>default</quota>
      <allow_databases><database>pictolink</database></allow_databases></reader>
  </users>
  <quotas><default><interval><duration>3600</duration><queries>0</queries><errors>0</errors>
    <result_rows>0</result_rows><read_rows>0</read_rows><execution_time>0</execution_time></interval></default></quotas>
</yandex>
""".format(admin=sha256(s["admin"]), ingest=sha256(s["ingest"]), reader=sha256(s["reader"])), 0o600)
        return os.path.join(d, "config.xml")

    def start_clickhouse(self, i):
        config = self.path("clickhouse%d" % i, "config.xml")
        logname = self.path("clickhouse%d" % i, "log", "stdout.log")
        with open(logname, "a") as log:
            proc = subprocess.Popen(["clickhouse-server", "--config-file=" + config], stdout=log, stderr=log,
                                    stdin=subprocess.DEVNULL, start_new_session=True)
        self.procs["clickhouse%d" % i] = proc
        self.state["clickhouse"][i]["pid"] = proc.pid
        self.save()
        deadline = time.time() + 60
        while time.time() < deadline:
            if proc.poll() is not None:
                raise StackError("clickhouse-server stopped at start; see %s" % logname)
            try:
                if self.query("SELECT 1", server=i).strip() == "1":
                    return
            except (OSError, urllib.error.URLError, StackError):
                pass
            time.sleep(0.2)
        raise StackError("clickhouse-server did not answer within 60 s")

    def query(self, sql, server=0, user="default"):
        """Runs SQL as the administrator (or another user) on one server; returns the text."""
        p = self.state["clickhouse"][server]
        password = self.state["secrets"]["admin" if user == "default" else user]
        req = urllib.request.Request("http://127.0.0.1:%d/" % p["http"], data=sql.encode(), method="POST")
        req.add_header("Authorization", "Basic " + base64.b64encode(("%s:%s" % (user, password)).encode()).decode())
        try:
            with urllib.request.urlopen(req, timeout=30) as r:
                return r.read().decode()
        except urllib.error.HTTPError as e:
            raise StackError("ClickHouse: %s" % e.read().decode().strip())

    def make_schema(self):
        shards = len(self.state["clickhouse"])
        for i in range(shards):
            self.query("CREATE DATABASE IF NOT EXISTS pictolink", server=i)
            table = "events" if shards == 1 else "events_local"
            self.query("CREATE TABLE IF NOT EXISTS pictolink.%s (%s) ENGINE = %s" % (table, EVENTS_COLUMNS,
                                                                                   EVENTS_ENGINE), server=i)
            if shards > 1:
                # Each install's events on one shard, so its duplicates meet and merge there.
                # Written through the device's fields only (the shards add their own
                # columns); events_all reads those too.
                dist = "ENGINE = Distributed(pictolink_shards, pictolink, events_local, cityHash64(install_id))"
                self.query("CREATE TABLE IF NOT EXISTS pictolink.events (%s) %s" % (EVENT_FIELDS, dist), server=i)
                self.query("CREATE TABLE IF NOT EXISTS pictolink.events_all AS pictolink.events_local %s" % dist,
                           server=i)

    # ---- nginx ----

    def nginx_config(self):
        n = self.state["nginx"]
        s = self.state["secrets"]
        ch = self.state["clickhouse"][0]
        d = self.path("nginx")
        for sub in ("log", "tmp"):
            os.makedirs(os.path.join(d, sub), exist_ok=True)
        # On standard input: a generated password may start with "-", which openssl would read as an option.
        apr1 = run(["openssl", "passwd", "-apr1", "-stdin"], input=s["dashboard"] + "\n").strip()
        write(os.path.join(d, "htpasswd"), "studio:%s\n" % apr1, 0o644)
        ingest_auth = base64.b64encode(("ingest:%s" % s["ingest"]).encode()).decode()
        reader_auth = base64.b64encode(("reader:%s" % s["reader"]).encode()).decode()
        insert = urllib.parse.quote(INSERT_SQL)
        dashboard = os.path.join(HERE, "dashboard")
        chart = os.path.join(dashboard, "node_modules", "chart.js", "dist", "chart.umd.js")

        def api(name):
            with open(os.path.join(HERE, "queries", name + ".sql")) as f:
                sql = " ".join(line.split("--")[0].strip() for line in f).strip()
            sql = sql.replace("{from}", "$range_from").replace("{to}", "$range_to")
            assert '"' not in sql and "\\" not in sql
            return """
    location = /dashboard/api/{name} {{
      auth_basic "Pictolink levels";
      auth_basic_user_file {d}/htpasswd;
      limit_except GET {{ deny all; }}
      if ($arg_from !~ "{date}") {{ return 400; }}
      if ($arg_to !~ "{date}") {{ return 400; }}
      # The dates go into the fixed query only, never to ClickHouse as settings.
      set $range_from $arg_from;
      set $range_to $arg_to;
      set $args "";
      proxy_pass_request_headers off;
      proxy_pass_request_body off;
      proxy_method POST;
      proxy_set_header Authorization "Basic {reader}";
      proxy_set_body "{sql} FORMAT JSON";
      proxy_pass http://clickhouse/;
    }}
""".format(name=name, d=d, date=DATE_RE, reader=reader_auth, sql=sql)

        origins = " ".join('"%s" $http_origin;' % o for o in n.get("origins", []))
        apis = "".join(api(q[:-4]) for q in sorted(os.listdir(os.path.join(HERE, "queries"))) if q.endswith(".sql"))
        user = "user nobody nogroup;\n" if os.geteuid() == 0 else ""
        write(os.path.join(d, "nginx.conf"), """{user}worker_processes 1;
pid {d}/nginx.pid;
error_log {d}/log/error.log warn;
events {{ worker_connections 512; }}
http {{
  access_log {d}/log/access.log;
  client_body_temp_path {d}/tmp/body;
  proxy_temp_path {d}/tmp/proxy;
  fastcgi_temp_path {d}/tmp/fastcgi;
  uwsgi_temp_path {d}/tmp/uwsgi;
  scgi_temp_path {d}/tmp/scgi;
  types {{ text/html html; application/javascript js; text/css css; }}
  default_type application/octet-stream;
  server_tokens off;

  # The game's token: a setting of the stack, never in the repository.
  map_hash_bucket_size 128;
  map $http_authorization $ingest_allowed {{ "Bearer {token}" 1; default 0; }}
  # Pages of the game's web build that may post from a browser (PICTOLINK_GAME_ORIGINS).
  map $http_origin $cors_origin {{ default ""; {origins} }}
  map $http_content_encoding $ingest_encoding {{ "" ""; gzip gzip; default "refused"; }}
  limit_req_zone $binary_remote_addr zone=ingest:4m rate={rate}r/s;
  limit_req_status 429;

  upstream clickhouse {{ server 127.0.0.1:{ch}; keepalive 16; }}

  server {{
    listen 127.0.0.1:{port} ssl;
    ssl_certificate {tls}/server.crt;
    ssl_certificate_key {tls}/server.key;
    ssl_protocols TLSv1.2 TLSv1.3;
    client_max_body_size {body};
    proxy_http_version 1.1;
    proxy_set_header Connection "";
    proxy_read_timeout 30s;

    # The game's batches: one fixed INSERT; the body is only ever data.
    location = /v1/events {{
      if ($request_method = OPTIONS) {{
        add_header Access-Control-Allow-Origin $cors_origin always;
        add_header Access-Control-Allow-Methods "POST" always;
        add_header Access-Control-Allow-Headers "Authorization, Content-Type, Content-Encoding" always;
        add_header Access-Control-Max-Age 86400 always;
        add_header Vary Origin always;
        return 204;
      }}
      add_header Access-Control-Allow-Origin $cors_origin always;
      add_header Vary Origin always;
      limit_except POST OPTIONS {{ deny all; }}
      limit_req zone=ingest burst={burst} nodelay;
      if ($ingest_allowed = 0) {{ return 401; }}
      if ($args != "") {{ return 400; }}
      if ($ingest_encoding = "refused") {{ return 415; }}
      proxy_pass_request_headers off;
      proxy_set_header Authorization "Basic {ingest}";
      proxy_set_header Content-Encoding $ingest_encoding;
      proxy_pass http://clickhouse/?query={insert};
      # ClickHouse answers 500 for rows it cannot take (malformed, wrong types,
      # unknown fields): that is the sender's fault, and trying again cannot mend it.
      proxy_intercept_errors on;
      error_page 500 =400 @refused;
    }}
    location @refused {{ return 400 "the batch was refused\n"; }}

    location = /dashboard {{ return 301 /dashboard/; }}
    location /dashboard/ {{
      auth_basic "Pictolink levels";
      auth_basic_user_file {d}/htpasswd;
      alias {dashboard}/;
      index index.html;
    }}
    location = /dashboard/chart.umd.js {{
      auth_basic "Pictolink levels";
      auth_basic_user_file {d}/htpasswd;
      alias {chart};
    }}
{apis}
    location / {{ return 404; }}
  }}
}}
""".format(user=user, d=d, token=s["token"], origins=origins, rate=n.get("rate", 50), burst=n.get("burst", 100), ch=ch["http"],
           port=n["port"], tls=self.path("tls"), body=n.get("body", "1m"), ingest=ingest_auth, insert=insert,
           dashboard=dashboard, chart=chart, apis=apis), 0o600)
        if os.geteuid() == 0:
            # The workers run as nobody: they write their temporary files and read the dashboard.
            for root, dirs, files in os.walk(os.path.join(d, "tmp")):
                os.chown(root, 65534, 65534)
            os.chmod(self.dir, 0o755)
            os.chmod(d, 0o755)
            for p in (dashboard, os.path.dirname(chart), d):
                if not os.path.exists(p):
                    continue  # no charts yet: tools/analytics/setup.sh installs them
                walk = p
                while walk not in ("/", ""):
                    st = os.stat(walk)
                    if not st.st_mode & 0o005:
                        raise StackError("nginx's workers (nobody) cannot read %s" % walk)
                    walk = os.path.dirname(walk)
        return os.path.join(d, "nginx.conf")

    def start_nginx(self):
        d = self.path("nginx")
        conf = os.path.join(d, "nginx.conf")
        logname = os.path.join(d, "log", "stdout.log")
        with open(logname, "a") as log:
            proc = subprocess.Popen(["nginx", "-p", d, "-c", conf, "-g", "daemon off;"], stdout=log, stderr=log,
                                    stdin=subprocess.DEVNULL, start_new_session=True)
        self.procs["nginx"] = proc
        self.state["nginx"]["pid"] = proc.pid
        self.save()
        deadline = time.time() + 30
        while time.time() < deadline:
            if proc.poll() is not None:
                with open(logname) as f:
                    raise StackError("nginx stopped at start: " + f.read()[-500:])
            try:
                with socket.create_connection(("127.0.0.1", self.state["nginx"]["port"]), timeout=1):
                    return
            except OSError:
                time.sleep(0.1)
        raise StackError("nginx did not listen within 30 s")

    # ---- the whole ----

    def up(self, shards=1, rate=50, burst=100, body="1m"):
        missing = engines_missing()
        if missing:
            raise StackError("missing: " + ", ".join(missing) + " (tools/setup.sh installs them)")
        os.makedirs(self.dir, exist_ok=True)
        self.make_secrets()
        self.make_certificates()
        if "clickhouse" not in self.state:
            self.state["clickhouse"] = [{"http": free_port(), "tcp": free_port()} for _ in range(shards)]
        if "nginx" not in self.state:
            origins = [o for o in os.environ.get("PICTOLINK_GAME_ORIGINS", "").split() if o]
            for o in origins:
                if not re.match(r"^https?://[A-Za-z0-9.-]+(:[0-9]+)?$", o):
                    raise StackError("PICTOLINK_GAME_ORIGINS: %r is not an origin (scheme://host[:port])" % o)
            self.state["nginx"] = {"port": free_port(), "rate": rate, "burst": burst, "body": body,
                                   "origins": origins}
        self.save()
        try:
            for i in range(len(self.state["clickhouse"])):
                self.clickhouse_config(i, shards)
                self.start_clickhouse(i)
            self.make_schema()
            self.nginx_config()
            self.start_nginx()
        except Exception:
            self.down()
            raise
        return self.info()

    def alive(self, what):
        pid = self.pid(what)
        if not pid:
            return False
        try:
            os.kill(pid, 0)
        except OSError:
            return False
        return True

    def pid(self, what):
        if what == "nginx":
            return self.state.get("nginx", {}).get("pid")
        return self.state["clickhouse"][int(what[len("clickhouse"):] or 0)].get("pid")

    def stop(self, what, sig=signal.SIGTERM):
        """Stops one engine that up started ("nginx", "clickhouse0", ...); SIGKILL to kill it."""
        pid = self.pid(what)
        if not pid:
            return
        try:
            os.killpg(pid, sig)
        except OSError:
            pass
        proc = self.procs.pop(what, None)
        deadline = time.time() + 30
        while time.time() < deadline:
            if proc is not None and proc.poll() is not None:
                break
            if proc is None and not self.alive(what):
                break
            time.sleep(0.1)
        else:
            try:
                os.killpg(pid, signal.SIGKILL)
            except OSError:
                pass
            if proc is not None:
                proc.wait()
        if what == "nginx":
            self.state["nginx"]["pid"] = None
        else:
            self.state["clickhouse"][int(what[len("clickhouse"):] or 0)]["pid"] = None
        self.save()

    def start(self, what):
        if what == "nginx":
            self.start_nginx()
        else:
            self.start_clickhouse(int(what[len("clickhouse"):] or 0))

    def down(self):
        if "nginx" in self.state:
            self.stop("nginx")
        for i in range(len(self.state.get("clickhouse", []))):
            self.stop("clickhouse%d" % i)

    def info(self):
        n = self.state["nginx"]
        base = "https://127.0.0.1:%d" % n["port"]
        return {
            "collector": base + "/v1/events",
            "dashboard": base + "/dashboard/",
            "dashboard_user": "studio",
            "dashboard_password_in": self.state_file,
            "ca_file": self.path("tls", "ca.crt"),
            "token_file": self.path("secrets", "ingest.token"),
            "clickhouse_http": [c["http"] for c in self.state["clickhouse"]],
        }


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("command", choices=["up", "down", "info", "hint"])
    ap.add_argument("dir")
    ap.add_argument("--shards", type=int, default=1)
    a = ap.parse_args()
    stack = Stack(a.dir)
    try:
        if a.command == "up":
            print(json.dumps(stack.up(shards=a.shards), indent=2))
        elif a.command == "down":
            stack.down()
        elif a.command == "hint":
            i = stack.info()
            print("\nDashboard: %s  (user studio; the password is \"dashboard\" under \"secrets\" in %s, "
                  "readable by you only)" % (i["dashboard"], i["dashboard_password_in"]))
            print("The browser does not know the test CA: import %s or accept the certificate once." % i["ca_file"])
            print("Play with uploads to it:\n  PICTOLINK_ANALYTICS_URL=%s PICTOLINK_ANALYTICS_CA_FILE=%s "
                  "PICTOLINK_ANALYTICS_TOKEN_FILE=%s ./build/pictolink" % (i["collector"], i["ca_file"],
                                                                           i["token_file"]))
            print("Stop it with: make analytics-down")
        else:
            print(json.dumps(stack.info(), indent=2))
    except StackError as e:
        print("analytics stack: %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
