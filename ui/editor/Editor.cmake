# Sources of the editor window. (Listed one by one as they are added.)
