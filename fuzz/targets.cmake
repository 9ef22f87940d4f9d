# The fuzz targets (fuzz/<name>_fuzz.cpp) and the libraries each one drives.
# Read by the fuzz project, which links libFuzzer, and by the ordinary build,
# which links fuzz/replay_main.cpp to replay fuzz/corpus/<name>/ as a test.
set(ZUV_FUZZ_TARGETS header multipart transfer katakana outgoing mbox container keyloom_open pop3 shortcut key_package)
foreach(target header multipart transfer katakana outgoing mbox)
  set(ZUV_FUZZ_LIBS_${target} zuv_mime zuv_recording_ui)
endforeach()
set(ZUV_FUZZ_LIBS_container zuv_cloud zuv_recording_ui)
set(ZUV_FUZZ_LIBS_shortcut zuv_cloud zuv_recording_ui)
set(ZUV_FUZZ_LIBS_pop3 zuv_net zuv_recording_ui)
set(ZUV_FUZZ_LIBS_keyloom_open zuv_keytool)
set(ZUV_FUZZ_LIBS_key_package zuv_keys)
