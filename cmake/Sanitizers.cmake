# KAVRIN_SANITIZE: the checks a sanitizer build adds to every source, the JUCE modules included:
# "undefined" (tools/ubsan.sh), "address", "address,undefined", or "thread" for what the audio,
# host and message threads share (tools/tsan.sh). An undefined or address report aborts the
# program, so a test that meets one fails; ThreadSanitizer does so only with
# TSAN_OPTIONS=halt_on_error=1, which tools/tsan.sh sets. Configure it in a build folder of its own.
if(KAVRIN_SANITIZE)
    add_compile_options(-fsanitize=${KAVRIN_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${KAVRIN_SANITIZE})
endif()
