# A throw-away SMTP server for the tests (scripts/services/smtpsink.py over python3-aiosmtpd):
# 24525 plain with STARTTLS, 24465 implicit TLS, 24466 implicit TLS with the rogue certificate,
# all on 127.0.0.1, certificates from testca.sh (testca_make runs first). Sourced by
# scripts/test; exports while it runs:
#   PLEMO_TEST_SMTP_DIR       where each accepted message lands as .eml with a .json beside it
#   PLEMO_TEST_SMTP_USER      the one account (AUTH LOGIN), required on the TLS ports
#   PLEMO_TEST_SMTP_PASSWORD  its password, new for every run

smtpsink_start() {
    SMTPSINK_DIR="$(mktemp -d /tmp/plemo-smtp.XXXXXX)"
    mkdir "$SMTPSINK_DIR/mail"
    chmod 755 "$SMTPSINK_DIR" "$SMTPSINK_DIR/mail"
    PLEMO_TEST_SMTP_USER=plemo-test
    PLEMO_TEST_SMTP_PASSWORD="$(openssl rand -hex 12)"
    SMTPSINK_PASSWORD="$PLEMO_TEST_SMTP_PASSWORD" /usr/bin/python3 \
        "$(dirname "${BASH_SOURCE[0]}")/smtpsink.py" --ca-dir "$PLEMO_TEST_CA_DIR" \
        --out "$SMTPSINK_DIR/mail" --user "$PLEMO_TEST_SMTP_USER" --ready "$SMTPSINK_DIR/ready" \
        >"$SMTPSINK_DIR/sink.log" 2>&1 &
    SMTPSINK_PID=$!
    local tries=0
    until [ -e "$SMTPSINK_DIR/ready" ]; do
        if ! kill -0 "$SMTPSINK_PID" 2>/dev/null || [ $((tries += 1)) -gt 100 ]; then
            cat "$SMTPSINK_DIR/sink.log"
            return 1
        fi
        sleep 0.1
    done
    export PLEMO_TEST_SMTP_DIR="$SMTPSINK_DIR/mail" PLEMO_TEST_SMTP_USER PLEMO_TEST_SMTP_PASSWORD
    echo "SMTP sink for the tests on 127.0.0.1:24525, 24465, 24466"
}

smtpsink_stop() {
    [ -n "${SMTPSINK_DIR:-}" ] || return 0
    kill "$SMTPSINK_PID" 2>/dev/null || true
    wait "$SMTPSINK_PID" 2>/dev/null || true
    rm -rf "$SMTPSINK_DIR"
    SMTPSINK_DIR=
}
