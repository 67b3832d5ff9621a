# A throw-away mail server for the tests: Dovecot with its own configuration, base folder and
# Maildir in a temporary folder (not the system's), one user from a passwd file, on loopback:
#   IMAP 24143, IMAPS 24993, POP3 24110, POP3S 24995 (server.pem of the test CA)
#   IMAPS 24994 with rogue.pem (a second instance: Dovecot picks certificates by address,
#   not by port); DOVECOT_IMAP_PORT, _IMAPS_, _POP3_, _POP3S_ and _ROGUE_PORT move them
# Sourced by scripts/test after testca_make; exports PLEMO_TEST_DOVECOT_MAILDIR (the user's
# Maildir: tests drop messages into its new/), PLEMO_TEST_DOVECOT_USER and
# PLEMO_TEST_DOVECOT_PASSWORD while it runs. Runs as the current user; as root, the mail
# belongs to the package's dovecot user (Dovecot refuses mail owned by root).

dovecot_config() {
    local name="$1" cert="$2" listeners="$3"
    cat <<EOF
instance_name = plemo-$name-${DOVECOT_DIR##*.}
base_dir = $DOVECOT_DIR/$name/run
state_dir = $DOVECOT_DIR/$name/state
log_path = $DOVECOT_DIR/$name/log
info_log_path = $DOVECOT_DIR/$name/log
protocols = imap pop3
listen = 127.0.0.1
ssl = yes
ssl_cert = <$PLEMO_TEST_CA_DIR/$cert.pem
ssl_key = <$PLEMO_TEST_CA_DIR/$cert.key
ssl_min_protocol = TLSv1.2
disable_plaintext_auth = no
auth_mechanisms = plain login
# Wrong passwords are tried on purpose; no need to slow the tests down.
auth_failure_delay = 0
default_internal_user = $DOVECOT_INTERNAL_USER
default_internal_group = $DOVECOT_INTERNAL_GROUP
default_login_user = $DOVECOT_LOGIN_USER
first_valid_uid = 1
first_valid_gid = 0
passdb {
  driver = passwd-file
  args = scheme=PLAIN username_format=%u $DOVECOT_DIR/passwd
}
userdb {
  driver = static
  args = uid=$DOVECOT_MAIL_UID gid=$DOVECOT_MAIL_GID home=$DOVECOT_DIR/home/%u
}
mail_location = maildir:$PLEMO_TEST_DOVECOT_MAILDIR
pop3_uidl_format = %f
namespace inbox {
  inbox = yes
  separator = /
}
$listeners
EOF
}

dovecot_start() {
    if [ -z "${PLEMO_TEST_CA_DIR:-}" ]; then
        echo "dovecot_start needs PLEMO_TEST_CA_DIR (testca_make)"
        return 1
    fi
    DOVECOT_DIR="$(mktemp -d /tmp/plemo-dovecot.XXXXXX)"
    chmod 755 "$DOVECOT_DIR"
    if [ "$(id -u)" -eq 0 ]; then
        DOVECOT_INTERNAL_USER=dovecot
        DOVECOT_INTERNAL_GROUP=dovecot
        DOVECOT_LOGIN_USER=dovenull
        DOVECOT_MAIL_UID="$(id -u dovecot)"
        DOVECOT_MAIL_GID="$(id -g dovecot)"
    else
        DOVECOT_INTERNAL_USER="$(id -un)"
        DOVECOT_INTERNAL_GROUP="$(id -gn)"
        DOVECOT_LOGIN_USER="$(id -un)"
        DOVECOT_MAIL_UID="$(id -u)"
        DOVECOT_MAIL_GID="$(id -g)"
    fi
    PLEMO_TEST_DOVECOT_USER=plemo
    PLEMO_TEST_DOVECOT_PASSWORD="$(openssl rand -hex 12)"
    PLEMO_TEST_DOVECOT_MAILDIR="$DOVECOT_DIR/home/$PLEMO_TEST_DOVECOT_USER/Maildir"
    printf '%s:{PLAIN}%s\n' "$PLEMO_TEST_DOVECOT_USER" "$PLEMO_TEST_DOVECOT_PASSWORD" \
        >"$DOVECOT_DIR/passwd"
    mkdir -p "$PLEMO_TEST_DOVECOT_MAILDIR"/{new,cur,tmp}
    # Tests drop messages in as whoever runs them, the server renames and removes them.
    chmod -R 777 "$DOVECOT_DIR/home"
    chown -R "$DOVECOT_MAIL_UID:$DOVECOT_MAIL_GID" "$DOVECOT_DIR/home" 2>/dev/null || true

    local main rogue
    local imap="${DOVECOT_IMAP_PORT:-24143}" imaps="${DOVECOT_IMAPS_PORT:-24993}"
    local pop3="${DOVECOT_POP3_PORT:-24110}" pop3s="${DOVECOT_POP3S_PORT:-24995}"
    local rogueport="${DOVECOT_ROGUE_PORT:-24994}"
    main=$'service imap-login {\n  inet_listener imap {\n    port = '$imap$'\n  }\n  inet_listener imaps {\n    port = '$imaps$'\n    ssl = yes\n  }\n}\nservice pop3-login {\n  inet_listener pop3 {\n    port = '$pop3$'\n  }\n  inet_listener pop3s {\n    port = '$pop3s$'\n    ssl = yes\n  }\n}'
    rogue=$'protocols = imap\nservice imap-login {\n  inet_listener imap {\n    port = 0\n  }\n  inet_listener imaps {\n    port = '$rogueport$'\n    ssl = yes\n  }\n}'
    DOVECOT_PIDS=()
    local name
    for name in main rogue; do
        mkdir -p "$DOVECOT_DIR/$name/run" "$DOVECOT_DIR/$name/state"
        if [ "$name" = main ]; then
            dovecot_config "$name" server "$main" >"$DOVECOT_DIR/$name.conf"
        else
            dovecot_config "$name" rogue "$rogue" >"$DOVECOT_DIR/$name.conf"
        fi
        # In the foreground of a background job, so that its id is known and it can be stopped.
        /usr/sbin/dovecot -F -c "$DOVECOT_DIR/$name.conf" >"$DOVECOT_DIR/$name.out" 2>&1 &
        DOVECOT_PIDS+=($!)
    done
    local deadline=$((SECONDS + 30)) port
    for port in "$imap" "$imaps" "$pop3" "$pop3s" "$rogueport"; do
        until (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do
            if [ $SECONDS -ge $deadline ]; then
                echo "Dovecot did not open port $port"
                cat "$DOVECOT_DIR"/*.out "$DOVECOT_DIR"/*/log 2>/dev/null
                dovecot_stop
                return 1
            fi
            sleep 0.2
        done
    done
    export PLEMO_TEST_DOVECOT_MAILDIR PLEMO_TEST_DOVECOT_USER PLEMO_TEST_DOVECOT_PASSWORD
    echo "Dovecot for the tests on 127.0.0.1:$imap/$imaps/$pop3/$pop3s/$rogueport, Maildir $PLEMO_TEST_DOVECOT_MAILDIR"
}

dovecot_stop() {
    [ -n "${DOVECOT_DIR:-}" ] || return 0
    local pid
    for pid in "${DOVECOT_PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    DOVECOT_PIDS=()
    rm -rf "$DOVECOT_DIR"
    DOVECOT_DIR=
    unset PLEMO_TEST_DOVECOT_MAILDIR PLEMO_TEST_DOVECOT_USER PLEMO_TEST_DOVECOT_PASSWORD
}
