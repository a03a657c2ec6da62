-- Menu layout pages: the world has no menu screens yet.
menu_layout = {}
