# A throw-away print server for the tests: a CUPS daemon of its own in a temporary folder,
# reachable only through a socket there, with one CUPS-PDF queue as its default printer.
# Sourced by scripts/test; exports CUPS_SERVER (where programs find the server) and
# PLEMO_TEST_PDF_DIR (where the queue writes each printed job as a PDF file) while it runs.
# The daemon and the queue's backend run as root (the backend must); elsewhere through sudo.

cups_start() {
    CUPS_DIR="$(mktemp -d /tmp/plemo-cups.XXXXXX)"
    chmod 755 "$CUPS_DIR"
    # The backend reads its settings from the system's CUPS folder, by the queue's own name.
    CUPS_QUEUE="plemo_${CUPS_DIR##*.}"
    CUPS_PDF_CONF="/etc/cups/cups-pdf-$CUPS_QUEUE.conf"
    mkdir -p "$CUPS_DIR/spool/tmp" "$CUPS_DIR/cache" "$CUPS_DIR/state" "$CUPS_DIR/log" \
        "$CUPS_DIR/ppd" "$CUPS_DIR/pdf"
    chmod 1777 "$CUPS_DIR/pdf"
    cat >"$CUPS_DIR/cupsd.conf" <<EOF
Listen $CUPS_DIR/cups.sock
LogLevel warn
Browsing Off
DefaultAuthType None
WebInterface No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
    cat >"$CUPS_DIR/cups-files.conf" <<EOF
ServerRoot $CUPS_DIR
RequestRoot $CUPS_DIR/spool
TempDir $CUPS_DIR/spool/tmp
CacheDir $CUPS_DIR/cache
StateDir $CUPS_DIR/state
ErrorLog $CUPS_DIR/log/error_log
AccessLog $CUPS_DIR/log/access_log
PageLog $CUPS_DIR/log/page_log
User lp
Group lp
SystemGroup root
Sandboxing Relaxed
EOF
    cat >"$CUPS_DIR/cups-pdf.conf" <<EOF
Out $CUPS_DIR/pdf
AnonDirName $CUPS_DIR/pdf
Label 0
TitlePref 0
Log $CUPS_DIR/log
EOF
    as_root cp "$CUPS_DIR/cups-pdf.conf" "$CUPS_PDF_CONF"
    as_root chown -R root "$CUPS_DIR"
    # In the foreground of a background job, so that its id is known and it can be stopped.
    local cupsd=(/usr/sbin/cupsd -f -c "$CUPS_DIR/cupsd.conf" -s "$CUPS_DIR/cups-files.conf")
    if [ "$(id -u)" -eq 0 ]; then
        "${cupsd[@]}" >"$CUPS_DIR/log/cupsd.out" 2>&1 &
    else
        sudo "${cupsd[@]}" >"$CUPS_DIR/log/cupsd.out" 2>&1 &
    fi
    CUPS_PID=$!
    export CUPS_SERVER="$CUPS_DIR/cups.sock"
    local deadline=$((SECONDS + 30))
    until lpstat -r 2>/dev/null | grep -q "is running"; do
        if [ $SECONDS -ge $deadline ] || ! kill -0 "$CUPS_PID" 2>/dev/null; then
            echo "CUPS did not start"
            cat "$CUPS_DIR/log/cupsd.out" "$CUPS_DIR/log/error_log" 2>/dev/null
            return 1
        fi
        sleep 0.2
    done
    lpadmin -p "$CUPS_QUEUE" -E -v "cups-pdf:/$CUPS_QUEUE" \
        -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd -o PageSize=A4 \
        -o pdftops-renderer-default=pdftocairo \
        && lpadmin -d "$CUPS_QUEUE" \
        || { cat "$CUPS_DIR/log/error_log"; return 1; }
    export PLEMO_TEST_PDF_DIR="$CUPS_DIR/pdf"
    echo "CUPS for the tests at $CUPS_SERVER, default printer $CUPS_QUEUE"
}

cups_stop() {
    [ -n "${CUPS_DIR:-}" ] || return 0
    if [ -n "${CUPS_PID:-}" ]; then
        as_root kill "$CUPS_PID" 2>/dev/null || true
        wait "$CUPS_PID" 2>/dev/null || true
    fi
    as_root rm -f "$CUPS_PDF_CONF"
    as_root rm -rf "$CUPS_DIR"
    CUPS_DIR=
    unset CUPS_SERVER PLEMO_TEST_PDF_DIR
}
