// What the sanitizer build's leak check at exit leaves out, for the program and every test.
// Font caches, the script engine's interned strings and the accessibility bridge's messages live
// as long as the process by design; glibc keeps a thread's last dlerror text when the thread ends
// after a failed dlopen (GTK's module loading where no display is found). None is a leak of ours.
#ifdef __SANITIZE_ADDRESS__
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libjavascriptcoregtk-4.1.so\n"
         "leak:libatk-bridge-2.0.so\n"
         "leak:_dl_init\n"
         "leak:_dlerror_run\n";
}
#endif
