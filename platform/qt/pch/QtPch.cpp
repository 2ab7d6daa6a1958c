// The source the shared precompiled Qt headers are made with: libraries, forms and test programs reuse them.
