// The tournament grounds: menus, score tables, ranking and maintenance.
