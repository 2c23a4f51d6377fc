# Draws the component's view into a PNG and fails when the picture is of one colour: a view
# that shows nothing of its editor (an editor never opened, or one that draws nothing).
execute_process(COMMAND ${HOST} --component ${COMPONENT} --manual-clock --seconds 1
                        --screenshot ${PICTURE}
                RESULT_VARIABLE hosted)
if(NOT hosted EQUAL 0)
    message(FATAL_ERROR "auwrap-host could not take the screenshot (${hosted})")
endif()
execute_process(COMMAND ${PICTURE_CHECK} ${PICTURE} RESULT_VARIABLE looked)
if(NOT looked EQUAL 0)
    message(FATAL_ERROR "the screenshot ${PICTURE} shows nothing of the editor")
endif()
