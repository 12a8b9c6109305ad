#!/usr/bin/env bash
# Starts the local Firebird 3 server (fbguard) unless it already listens on its port.
# The Debian package leaves the server stopped on machines without systemd.
set -euo pipefail
port=${1:-3050}

listening() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }

if listening; then exit 0; fi
if [ "$(id -u)" -ne 0 ]; then
  echo "The Firebird server is not running on port $port and starting it needs root." >&2
  exit 1
fi
install -d -o firebird -g firebird /run/firebird3.0
runuser -u firebird -- /usr/sbin/fbguard -daemon -forever
for _ in $(seq 1 50); do
  listening && exit 0
  sleep 0.2
done
echo "The Firebird server did not start on port $port." >&2
exit 1
