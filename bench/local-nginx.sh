# Sourced by the benchmarks: starts nginx in the foreground on 127.0.0.1 at a free
# port. The caller defines write_config PORT (writes $tmp/nginx.conf for PORT) and
# calls start_nginx PROBE_PATH; afterwards nginx_port and nginx_pid are set. A caller may
# set nginx_wrapper to a command that runs nginx (taskset -c 3).

# The lines every such config has: in the foreground, and everything it writes in $tmp.
nginx_own_files() {
    cat <<CONF
daemon off;
master_process off;
worker_processes 1;
pid $tmp/nginx.pid;
error_log $tmp/error.log warn;
CONF
}

# The same inside the http block.
nginx_http_files() {
    cat <<CONF
    client_body_temp_path $tmp/client_body;
    proxy_temp_path $tmp/proxy;
    fastcgi_temp_path $tmp/fastcgi;
    uwsgi_temp_path $tmp/uwsgi;
    scgi_temp_path $tmp/scgi;
CONF
}

# A stand-in for the check service like the one the issue measured: every check is
# redirected to a static page for a free name, over one kept-alive connection. Writes
# the page and the config for port $1; $2 are lines for the http block (the access log).
write_free_page_config() {
    mkdir -p "$tmp/www/avelin"
    printf '<html><head><title>Avelin</title></head><body>Die Domain ist noch frei.</body></html>\n' \
        >"$tmp/www/avelin/free.htm"
    cat >"$tmp/nginx.conf" <<CONF
$(nginx_own_files)
events { worker_connections 64; }
http {
$2
    default_type text/html;
$(nginx_http_files)
    # One connection for the whole series, for every client alike.
    keepalive_requests 1000000;
    keepalive_timeout 60s;
    server {
        listen 127.0.0.1:$1;
        root $tmp/www;
        location /cgi-bin/avelin/avelin.cgi { return 302 /avelin/free.htm; }
    }
}
CONF
}

start_nginx() {
    local probe="$1" candidate
    nginx_port=""
    # Try a port at random and take the next if nginx cannot bind it.
    for _ in $(seq 20); do
        candidate=$((20000 + RANDOM % 40000))
        write_config "$candidate"
        ${nginx_wrapper:-} nginx -e "$tmp/error.log" -p "$tmp" -c "$tmp/nginx.conf" &
        nginx_pid=$!
        for _ in $(seq 300); do
            if ! kill -0 "$nginx_pid" 2>/dev/null; then break; fi
            if curl -s -o /dev/null "http://127.0.0.1:$candidate$probe"; then nginx_port="$candidate"; return 0; fi
            sleep 0.1
        done
        kill "$nginx_pid" 2>/dev/null || true
        wait "$nginx_pid" 2>/dev/null || true
        nginx_pid=""
    done
    echo "nginx did not start:" >&2
    cat "$tmp/error.log" >&2
    exit 1
}
