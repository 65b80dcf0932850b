/* A shared object that offers neither interface. */
int wexmoral_test_not_external(void)
{
    return 1;
}
