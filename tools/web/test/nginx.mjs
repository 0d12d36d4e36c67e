// Serves the web build through Debian's nginx with the example configuration of
// the README (tools/web/nginx/pictolink.conf), on 127.0.0.1 and a free port, with
// its own folder for its pid, logs and temporary files.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const example = path.resolve(here, '../nginx/pictolink.conf');
const nginx = process.env.NGINX || '/usr/sbin/nginx';
const brotliModule = '/usr/lib/nginx/modules/ngx_http_brotli_static_module.so';

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

function answers(port) {
  return new Promise((resolve) => {
    const c = net.connect(port, '127.0.0.1', () => {
      c.destroy();
      resolve(true);
    });
    c.once('error', () => resolve(false));
  });
}

// The example's server block with this run's address and folder in place of its own.
function serverBlock(site, port) {
  const text = fs.readFileSync(example, 'utf8');
  const out = text
    .replace(/^\s*listen 80;\s*$/m, `    listen 127.0.0.1:${port};`)
    .replace(/^\s*listen \[::\]:80;\s*$/m, '')
    .replace(/^\s*root \/var\/www\/pictolink;\s*$/m, `    root ${site};`);
  if (!out.includes(`listen 127.0.0.1:${port};`) || !out.includes(`root ${site};`))
    throw new Error(`${example} no longer has the listen and root lines the test replaces`);
  return out;
}

export class Nginx {
  constructor(site) {
    this.site = fs.realpathSync(site);
    this.dir = fs.mkdtempSync(path.join(os.tmpdir(), 'pictolink-nginx-'));
    this.proc = null;
    this.port = 0;
    this.started = false;
  }
  get url() {
    return `http://127.0.0.1:${this.port}/`;
  }
  async start() {
    for (let attempt = 0; attempt < 5; attempt++) {
      // A restart keeps its address (the same site for the browser); a first start looks again.
      if (!this.port || (attempt > 0 && !this.started)) this.port = await freePort();
      else if (attempt > 0) await new Promise((r) => setTimeout(r, 300));
      const conf = path.join(this.dir, 'nginx.conf');
      fs.writeFileSync(
        conf,
        [
          `load_module ${brotliModule};`,
          'worker_processes 1;',
          `pid ${this.dir}/nginx.pid;`,
          `error_log ${this.dir}/error.log warn;`,
          'events { worker_connections 256; }',
          'http {',
          `  access_log ${this.dir}/access.log;`,
          `  client_body_temp_path ${this.dir}/body;`,
          `  proxy_temp_path ${this.dir}/proxy;`,
          `  fastcgi_temp_path ${this.dir}/fastcgi;`,
          `  uwsgi_temp_path ${this.dir}/uwsgi;`,
          `  scgi_temp_path ${this.dir}/scgi;`,
          '  sendfile on;',
          serverBlock(this.site, this.port),
          '}',
          '',
        ].join('\n'),
      );
      this.proc = spawn(nginx, ['-p', this.dir, '-c', conf, '-g', 'daemon off;'], { stdio: ['ignore', 'ignore', 'pipe'] });
      let stderr = '';
      this.proc.stderr.on('data', (d) => (stderr += d));
      const exited = new Promise((r) => this.proc.once('exit', () => r(true)));
      for (let i = 0; i < 100; i++) {
        if (await answers(this.port)) {
          this.started = true;
          return this.url;
        }
        if (await Promise.race([exited, new Promise((r) => setTimeout(() => r(false), 50))])) break;
      }
      const log = fs.existsSync(path.join(this.dir, 'error.log')) ? fs.readFileSync(path.join(this.dir, 'error.log'), 'utf8') : '';
      await this.stop();
      if (!/Address already in use/.test(stderr + log)) throw new Error('nginx did not start: ' + (stderr + log).trim());
    }
    throw new Error('nginx found no free port');
  }
  // Stops nginx (the site goes offline); start() brings it back on the same port.
  async stop() {
    const p = this.proc;
    this.proc = null;
    if (!p || p.exitCode !== null) return;
    const gone = new Promise((r) => p.once('exit', r));
    p.kill('SIGTERM');
    await Promise.race([gone, new Promise((r) => setTimeout(r, 5000))]);
    if (p.exitCode === null) p.kill('SIGKILL');
  }
  async close() {
    await this.stop();
    fs.rmSync(this.dir, { recursive: true, force: true });
  }
}
