# Starts and stops the services tests rely on. Source it, then call start_test_services
# and stop_test_services; the first exports DISPLAY, JACK_DEFAULT_SERVER,
# QUILLORY_TEST_JACK_SERVER and QUILLORY_TEST_SERVICES=1 for the tests.

start_test_services() {
    local fdfile
    fdfile="$(mktemp)"
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$fdfile" >/dev/null 2>&1 &
    QUILLORY_XVFB_PID=$!
    for _ in $(seq 1 100); do
        [ -s "$fdfile" ] && break
        sleep 0.1
    done
    if [ ! -s "$fdfile" ]; then
        echo "Xvfb did not start" >&2
        return 1
    fi
    export DISPLAY=":$(tr -d '[:space:]' <"$fdfile")"
    rm -f "$fdfile"

    export JACK_DEFAULT_SERVER="quillory-test-$BASHPID"   # the (sub)shell's own: two in one shell differ
    export JACK_NO_AUDIO_RESERVATION=1
    jackd -n "$JACK_DEFAULT_SERVER" -r -d dummy -r 48000 -p 512 -C 4 -P 2 >/dev/null 2>&1 &
    QUILLORY_JACK_PID=$!
    if ! jack_wait -s "$JACK_DEFAULT_SERVER" -w -t 15 >/dev/null 2>&1; then
        echo "jackd (dummy driver) did not start" >&2
        return 1
    fi

    # The run's server, also for the tests that are given none in JACK_DEFAULT_SERVER.
    export QUILLORY_TEST_JACK_SERVER="$JACK_DEFAULT_SERVER"
    export QUILLORY_TEST_SERVICES=1
    echo "Test services: DISPLAY=$DISPLAY, JACK server $JACK_DEFAULT_SERVER"
}

stop_test_services() {
    [ -n "${QUILLORY_JACK_PID:-}" ] && kill "$QUILLORY_JACK_PID" 2>/dev/null || true
    [ -n "${QUILLORY_XVFB_PID:-}" ] && kill "$QUILLORY_XVFB_PID" 2>/dev/null || true
    wait 2>/dev/null || true
}
