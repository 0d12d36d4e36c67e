// The page's side of the game's web platform: functions the C++ code calls.
mergeInto(LibraryManager.library, {
    pictolink_web_storage_kept: function() { return Module['pictolinkSave'].persistent ? 1 : 0; },
    pictolink_web_sync: function() { Module['pictolinkSave'].sync(); },
    pictolink_web_sync_pending: function() { return Module['pictolinkSave'].pending() ? 1 : 0; },
    pictolink_web_storage_refused: function() { Module['pictolinkSave'].refused('the save could not be opened'); },
    // 1 when the game's WebGL drawing buffer keeps its picture after the page shows it.
    pictolink_web_drawing_buffer_kept__deps: ['$GL'],
    pictolink_web_drawing_buffer_kept: function() {
        var c = GL.currentContext;
        var a = c && c.GLctx && c.GLctx.getContextAttributes();
        return a && a.preserveDrawingBuffer ? 1 : 0;
    },
    // A step of the start, as a performance mark "pictolink:NAME" (page.js).
    pictolink_web_mark: function(name) {
        if (Module['pictolinkMark']) Module['pictolinkMark'](UTF8ToString(name));
    },
    pictolink_web_started: function() {
        if (Module['gameStarted']) Module['gameStarted']();
    },
    // Empty text: the last line the game wrote to its error output says why.
    pictolink_web_failed: function(text) {
        var why = UTF8ToString(text) || Module['lastError'] || 'it could not start';
        if (Module['gameFailed']) Module['gameFailed'](why);
    },
    pictolink_web_stopped: function(text) {
        if (Module['gameStopped']) Module['gameStopped'](UTF8ToString(text) || 'the game stopped');
    },
    // navigator.deviceMemory is in GB, rounded and capped by the browser; 0 when not offered.
    pictolink_web_memory_mb: function() {
        var gb = typeof navigator !== 'undefined' ? navigator.deviceMemory : 0;
        return gb > 0 ? Math.round(gb * 1024) : 0;
    },
    // Through the service worker, as phones' browsers require; the page's own
    // Notification only where no worker runs. The page asks for permission after a win.
    pictolink_web_notify: function(title, text, iconPath) {
        if (typeof Notification === 'undefined') return 1;
        if (Notification.permission !== 'granted') return 2;
        // The game's icon, drawn by the same code as the notification icon, served beside the page.
        var options = {body: UTF8ToString(text), tag: 'pictolink-' + Date.now(), icon: 'icon-192.png',
                       badge: 'icon-192.png'};
        var reg = Module['workerRegistration'];
        try {
            if (reg && reg.showNotification) {
                reg.showNotification(UTF8ToString(title), options).catch(function(e) {
                    console.warn('notification: ' + e);
                });
            } else {
                new Notification(UTF8ToString(title), options);
            }
            return 0;
        } catch (e) {
            console.warn('notification: ' + e);
            return 3;
        }
    },
    pictolink_web_user_agent: function(out, size) {
        var text = (typeof navigator !== 'undefined' && navigator.userAgent) || '';
        stringToUTF8(text, out, size);
    },
    pictolink_web_won: function() {
        if (Module['won']) Module['won']();
    },
    pictolink_web_leave: function() {
        if (Module['leave']) Module['leave']();
    },
    // Play events to the collector: gzip where the browser can, keepalive so a
    // batch sent as the page hides still goes. The answer comes back by id.
    pictolink_web_post: function(id, url, token, body, size) {
        var address = UTF8ToString(url);
        var secret = UTF8ToString(token);
        var text = UTF8ToString(body, size);
        var answer = function(status) {
            if (Module['_pictolink_web_post_done']) Module['_pictolink_web_post_done'](id, status);
        };
        var send = function(payload, gzipped) {
            var headers = {'Content-Type': 'application/x-ndjson'};
            if (gzipped) headers['Content-Encoding'] = 'gzip';
            if (secret) headers['Authorization'] = 'Bearer ' + secret;
            fetch(address, {method: 'POST', headers: headers, body: payload, keepalive: true, credentials: 'omit',
                            redirect: 'error', cache: 'no-store'})
                .then(function(r) { answer(r.status); }, function() { answer(0); });
        };
        if (typeof CompressionStream === 'undefined') { send(text, false); return; }
        new Response(new Blob([text]).stream().pipeThrough(new CompressionStream('gzip'))).arrayBuffer()
            .then(function(b) { send(b, true); }, function() { send(text, false); });
    },
    pictolink_web_online: function() { return typeof navigator === 'undefined' || navigator.onLine !== false ? 1 : 0; },
    // The assets the page streams after the first frame (page.js), a path a line.
    pictolink_web_late_files__deps: ['$stringToNewUTF8'],
    pictolink_web_late_files: function() {
        var list = Module['lateFiles'] ? Module['lateFiles']() : [];
        return list.length ? stringToNewUTF8(list.join('\n')) : 0;
    },
    pictolink_web_want: function(path) {
        if (Module['wantFile']) Module['wantFile'](UTF8ToString(path));
    },
});
