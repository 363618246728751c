# Sourced by chat/tests/prosody-service.sh and scripts/demo.sh: the config of
# a private Prosody chat server.
#
#   korvanth_prosody_config DIR PORT [LOG_LEVEL]
#       Writes DIR/prosody.cfg.lua for a server listening on 127.0.0.1:PORT
#       only, with its data, certificates, log and pid file below DIR (mode
#       0700): plain-text and legacy logins as the client speaks them, no
#       server-to-server links, no web services, one host "localhost". The
#       log keeps LOG_LEVEL and above ("info" unless given; "debug" shows
#       the stanzas, login texts included).

korvanth_prosody_config() {
  local dir=$1 port=$2 level=${3:-info}
  mkdir -p "$dir/data" "$dir/certs"
  chmod 700 "$dir"
  {
    if [ "$(id -u)" -eq 0 ]; then echo 'run_as_root = true'; fi
    cat <<CFG
pidfile = "$dir/prosody.pid"
data_path = "$dir/data"
certificates = "$dir/certs"
log = { $level = "$dir/prosody.log" }
modules_enabled = { "roster"; "saslauth"; "legacyauth"; "private"; "disco" }
modules_disabled = { "s2s"; "http"; "bosh"; "websocket" }
c2s_ports = { $port }
c2s_interfaces = { "127.0.0.1" }
c2s_require_encryption = false
allow_unencrypted_plain_auth = true
authentication = "internal_hashed"
-- A legacy login keeps the session at the pre-login stanza limit.
c2s_stanza_size_limit = 1024 * 1024
c2s_unauthed_stanza_size_limit = 1024 * 1024
VirtualHost "localhost"
CFG
  } >"$dir/prosody.cfg.lua"
}
