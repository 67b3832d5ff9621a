# A stand-in for the customs web service on loopback (soappeer.py): http on 24080, https on
# 24443 (certificate from the test CA) and 24444 (rogue certificate). testca_make must run
# first. Exports while it runs:
#   PLEMO_SOAP_CONFIG        client configuration for the https port (trust $PLEMO_TEST_CA_DIR/ca.pem)
#   PLEMO_SOAP_CONFIG_HTTP   the same for the http port
#   PLEMO_SOAP_CONFIG_ROGUE  the same for the port with the rogue certificate
#   PLEMO_SOAP_OUT           folder where the peer writes each decrypted package
#   PLEMO_SOAP_LOG           one line per request it handled: port and file name

soappeer_start() {
    SOAPPEER_DIR="$(mktemp -d /tmp/plemo-soappeer.XXXXXX)"
    # Debian's python3 with python3-cryptography, whatever else is first on the PATH.
    /usr/bin/python3 "$PLEMO_ROOT/scripts/services/soappeer.py" --dir "$SOAPPEER_DIR" \
        --ca-dir "$PLEMO_TEST_CA_DIR" >"$SOAPPEER_DIR/peer.log" 2>&1 &
    SOAPPEER_PID=$!
    for _ in $(seq 1 300); do
        if [ -f "$SOAPPEER_DIR/ready" ]; then
            export PLEMO_SOAP_CONFIG="$SOAPPEER_DIR/config-https.xml"
            export PLEMO_SOAP_CONFIG_HTTP="$SOAPPEER_DIR/config-http.xml"
            export PLEMO_SOAP_CONFIG_ROGUE="$SOAPPEER_DIR/config-rogue.xml"
            export PLEMO_SOAP_OUT="$SOAPPEER_DIR/out"
            export PLEMO_SOAP_LOG="$SOAPPEER_DIR/requests.log"
            echo "SOAP peer on 127.0.0.1:24080 (http), 24443 and 24444 (https)"
            return 0
        fi
        kill -0 "$SOAPPEER_PID" 2>/dev/null || break
        sleep 0.1
    done
    cat "$SOAPPEER_DIR/peer.log"
    return 1
}

soappeer_stop() {
    # Called from an exit trap under "set -e": a killed peer's status must not end the trap.
    if [ -n "${SOAPPEER_PID:-}" ]; then
        kill "$SOAPPEER_PID" 2>/dev/null || true
        wait "$SOAPPEER_PID" 2>/dev/null || true
    fi
    SOAPPEER_PID=
    [ -n "${SOAPPEER_DIR:-}" ] && rm -rf "$SOAPPEER_DIR"
    SOAPPEER_DIR=
    return 0
}
