-- The ending cinematic's lines: start and end in seconds from the clip's first picture, and the
-- name of the line's text (and of its spoken sound, when the event project has one).
subtitle(0.5, 2.4, "cinematic_outro1")
subtitle(2.6, 4.6, "cinematic_outro2")
