# The calendar steps of tools/screenshots/settings.sh that show the day
# popover low on a maximised window and paging with it open; sourced after
# settings-steps.sh, whose helpers (restart_vantile, shoot, open_day_popover,
# popover_geometry, expect_day_events, the calendar_* places) they use.

# The tops of the sidebar's cards on the screen, one a line: the runs of the
# card colour down a column inside the cards' left padding.
card_tops() {
  local X Y WIDTH HEIGHT SCREEN WINDOW shot=$out/.column.png
  eval "$(xdotool getwindowgeometry --shell "$window")"
  import -window root "$shot"
  convert "$shot" -crop "1x$HEIGHT+$((X + WIDTH - calendar_card_from_right + 10))+$Y" txt:- |
    awk 'NR > 1 { split($1, at, ","); y = at[2]; sub(":", "", y); print y, $3 }' |
    awk '$2 != colour { if (colour != "" && y - start > 40 && y > 60) print start, colour; start = $1; colour = $2 } { y = $1 }'
  rm -f "$shot"
}

# Fails unless the open popover lies wholly on the screen.
expect_popover_on_screen() {
  local width height
  read -r width height < <(xdotool getdisplaygeometry)
  popover_geometry
  if ((pop_y < 0 || pop_y + pop_h > height)); then
    echo "settings: the popover runs from $pop_y to $((pop_y + pop_h)), off a screen $height high ($1)" >&2
    return 1
  fi
}

# A maximised window with the calendar third in the column, low on the
# screen; the month's last day, three events added (the popover stays on the
# screen), the first deleted from its button, and a second click where the
# pointer rests, which must delete nothing.
step_calendar_low() {
  local last key tops n=0
  restart_vantile '{"widgetOrder": ["systemStats", "shortcuts", "calendar", "notes", "recentCommands"], "widgetCalendar": true, "calendarEvents": {}}'
  read -r screen_width screen_height < <(xdotool getdisplaygeometry)
  xdotool windowmove "$window" 0 0 windowsize "$window" "$screen_width" "$screen_height"
  sleep 1
  calendar_card
  mapfile -t tops < <(card_tops | cut -d' ' -f1)
  ((${#tops[@]} >= 3)) || { echo "settings: found ${#tops[@]} cards" >&2; return 1; }
  card_y=${tops[2]}
  last=$(date +%d -d "$(date +%Y-%m-01) +1 month -1 day")
  key=$(date +%Y-%m)-$last
  open_day_popover "$last"
  expect_popover_on_screen opened
  shoot calendar-low-popover-empty
  for title in "Standup" "Design review with the whole team and every stakeholder of the project" "Retro"; do
    n=$((n + 1))
    xdotool type --delay 20 "$title"
    xdotool key Return
    sleep 0.6
    expect_popover_on_screen "event $n added"
    shoot "calendar-low-added-$n"
  done
  expect_day_events "$key" "blue Standup
blue Design review with the whole team and every stakeholder of the project
blue Retro"
  xdotool mousemove $((pop_x + popover_row_title_at[0])) $((pop_y + popover_row_title_at[1]))
  sleep 0.4
  shoot calendar-low-row-hovered
  xdotool mousemove $((pop_x + popover_row_trash_x)) $((pop_y + popover_row_title_at[1])) click 1
  sleep 0.6
  expect_popover_on_screen "one deleted"
  shoot calendar-low-deleted
  expect_day_events "$key" "blue Design review with the whole team and every stakeholder of the project
blue Retro"
  # The pointer has not moved: the row now under it offers no delete button.
  xdotool click 1
  sleep 0.6
  shoot calendar-low-clicked-again
  expect_day_events "$key" "blue Design review with the whole team and every stakeholder of the project
blue Retro"
  xdotool key Escape
  expect_gone "^Day Events$"
}

# With a day's popover open, one click on "Next month" pages (and closes the
# popover), and so does one on "Previous month".
step_calendar_paging() {
  local day=10
  calendar_card
  mapfile -t tops < <(card_tops | cut -d' ' -f1)
  card_y=${tops[2]}
  open_day_popover "$day"
  shoot calendar-paging-popover-open
  click_card "${calendar_next_at[@]}"
  expect_gone "^Day Events$"
  shoot calendar-paging-next-one-click
  open_day_popover "$day"
  click_card "${calendar_previous_at[@]}"
  expect_gone "^Day Events$"
  shoot calendar-paging-back-one-click
}
