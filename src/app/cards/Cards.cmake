# What the Results and History screens share: the card strip with its result, chart and radar cards, reading
# one answer in focus or two side by side, running one model again, revealing a saved file, and the small
# buttons and labels the screens have in common.
target_sources(vorel_app PRIVATE
  cards/CardTypes.h
  cards/ComparisonCardStripModel.cpp cards/ComparisonCardStripModel.h
  cards/HorizontalScroller.cpp cards/HorizontalScroller.h
  cards/StripViewport.cpp cards/StripViewport.h
  cards/ResultCardFields.cpp cards/ResultCardFields.h
  cards/StripFocus.cpp cards/StripFocus.h
  cards/ScrollTogether.cpp cards/ScrollTogether.h
  cards/RunAgainController.cpp cards/RunAgainController.h
  cards/AnswerComparison.cpp cards/AnswerComparison.h
  cards/DiffHighlighter.cpp cards/DiffHighlighter.h
  cards/FileReveal.cpp cards/FileReveal.h)
qt_target_qml_sources(vorel_app QML_FILES
  cards/ComparisonCardStrip.qml cards/StripCard.qml cards/ResultCard.qml
  cards/StatusBadge.qml cards/FinishBadge.qml cards/CardFrame.qml
  cards/ChartCard.qml cards/RadarCard.qml cards/JudgeFindings.qml
  cards/ScrollButton.qml cards/ResultButton.qml cards/ElidedPlainText.qml cards/PlainTextButton.qml
  cards/FocusedCardView.qml cards/RunAgainNotice.qml
  cards/AnswerComparisonView.qml cards/ComparisonSide.qml)
target_link_libraries(vorel_app PRIVATE Qt6::DBus)
