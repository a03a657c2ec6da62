-- The opening cinematic's lines: start and end in seconds from the clip's first picture, and the
-- name of the line's text (and of its spoken sound, when the event project has one).
subtitle(0.5, 2.3, "cinematic_intro1")
subtitle(2.5, 4.2, "cinematic_intro2")
subtitle(4.4, 5.8, "cinematic_intro3")
