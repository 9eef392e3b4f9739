#!/usr/bin/env bash
# Builds Varnock and its tests, then runs every test.
#   --asan  under AddressSanitizer and UndefinedBehaviorSanitizer (build/asan)
#   --tsan  under ThreadSanitizer (build/tsan)
# Every other argument goes to ctest, e.g. -R to choose tests.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
bash "$root/scripts/setup.sh"

sanitizer=""
ctest_args=()
for arg in "$@"; do
    case "$arg" in
        --asan | --tsan)
            if [ -n "$sanitizer" ] && [ "$sanitizer" != "${arg#--}" ]; then
                echo "test.sh: --asan and --tsan need separate runs" >&2
                exit 2
            fi
            sanitizer=${arg#--}
            ;;
        *) ctest_args+=("$arg") ;;
    esac
done

# A finding stops the process with a non-zero status, so the test that made it fails.
# The sanitizers leave fatal signals alone: the crash handler's tests raise them on purpose
# and must see them reach the handler, and a real crash is reported by ctest all the same.
own_signals="handle_segv=0:handle_sigbus=0:handle_abort=0:handle_sigill=0:handle_sigfpe=0"

case "$sanitizer" in
    "")
        build="$root/build/test"
        cmake_args=()
        targets=(VarnockTests Varnock_VST3 Varnock_Standalone)
        ;;
    asan)
        build="$root/build/asan"
        cmake_args=(-DVARNOCK_SANITIZER=address)
        # The tests that load the built VST3 and standalone skip without them.
        targets=(VarnockTests)
        export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:$own_signals"
        export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:report_error_type=1:suppressions=$root/tests/ubsan.supp"
        ;;
    tsan)
        build="$root/build/tsan"
        cmake_args=(-DVARNOCK_SANITIZER=thread)
        targets=(VarnockTests)
        # die_after_fork=0: the crash handler's death tests start a thread in their forked child.
        export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:die_after_fork=0:suppressions=$root/tests/tsan.supp:$own_signals"
        ;;
esac

# A test that waits for a thread can miss its window on a loaded machine, and sanitized code
# runs many times slower; such a test gets a second run. A first failure's output stays in the log.
ctest_args=(--repeat until-pass:2 "${ctest_args[@]}")

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DVARNOCK_BUILD_TESTS=ON "${cmake_args[@]}"
cmake --build "$build" -j "$jobs" --target "${targets[@]}"
# The tests run in a session of their own: a process of theirs still alive once ctest has ended
# is named, ended, and fails the run.
with_display bash "$root/scripts/contained.sh" ctest --test-dir "$build" --output-on-failure -j "$jobs" "${ctest_args[@]}"
