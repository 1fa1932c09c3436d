// The program that compiles GoogleTest's headers once for every test binary (gx_test); it runs no test.
