-- String ids the level scripts show, looked up once by name.
STRING_LOADING = LOCALIZATION_get_string_id("loading")
