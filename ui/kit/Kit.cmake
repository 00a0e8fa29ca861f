# Sources of the interface kit: widgets, look-and-feels, panel painter, fonts and the dialog layer.
# (Listed one by one as they are added.)
