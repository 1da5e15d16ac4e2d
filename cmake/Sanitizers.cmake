# KAVRIN_SANITIZE: the checks a sanitizer build adds to every source, the JUCE modules included
# (any list -fsanitize takes, e.g. "undefined"). The first report aborts the program, so a test
# that meets one fails. Configure it in a build folder of its own.
if(KAVRIN_SANITIZE)
    add_compile_options(-fsanitize=${KAVRIN_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${KAVRIN_SANITIZE})
endif()
