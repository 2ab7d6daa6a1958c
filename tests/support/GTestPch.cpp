// The source the shared precompiled GoogleTest header of the test programs is made with.
