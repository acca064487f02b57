# Sources kept out of the unity batches: each repeats a file-local name (a helper or a
# constant in an anonymous namespace) that another file of its batch defines too.
# scripts/unity-skips keeps this list.
if(CMAKE_UNITY_BUILD)
  set_source_files_properties(
    ${PROJECT_SOURCE_DIR}/tests/app/shell/routes_test.cpp
    TARGET_DIRECTORY app_shell_test PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  set_source_files_properties(
    ${PROJECT_SOURCE_DIR}/tests/app/shop_dashboard/stats_test.cpp
    TARGET_DIRECTORY app_shop_dashboard_test PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  set_source_files_properties(
    ${PROJECT_SOURCE_DIR}/tests/backend/account/account_hold_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/backend/account/deletion_test.cpp
    TARGET_DIRECTORY backend_account_upkeep_test PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  set_source_files_properties(
    ${PROJECT_SOURCE_DIR}/tests/backend/customer_orders/credit_hold_test.cpp
    TARGET_DIRECTORY backend_customer_orders_test PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  set_source_files_properties(
    ${PROJECT_SOURCE_DIR}/tests/app/help/help_mark_test.cpp
    TARGET_DIRECTORY help_test PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  set_source_files_properties(
    ${PROJECT_SOURCE_DIR}/app/core/help/help_topics_customer.cpp
    ${PROJECT_SOURCE_DIR}/app/core/help/help_topics_dashboard.cpp
    ${PROJECT_SOURCE_DIR}/app/core/help/help_topics_shop.cpp
    ${PROJECT_SOURCE_DIR}/app/core/services/data_export_service.cpp
    ${PROJECT_SOURCE_DIR}/app/presentation/controllers/customer/customer_debts.cpp
    ${PROJECT_SOURCE_DIR}/app/presentation/controllers/customer/customer_orders.cpp
    ${PROJECT_SOURCE_DIR}/app/presentation/controllers/shop/shop_controller_finance_books.cpp
    ${PROJECT_SOURCE_DIR}/app/presentation/controllers/shop/shop_controller_loads.cpp
    ${PROJECT_SOURCE_DIR}/app/presentation/controllers/shop/shop_controller_offline.cpp
    ${PROJECT_SOURCE_DIR}/app/presentation/controllers/shop/shop_controller_orders.cpp
    ${PROJECT_SOURCE_DIR}/app/presentation/screens/auth/forgot_pin_screen.cpp
    ${PROJECT_SOURCE_DIR}/app/presentation/screens/auth/lock_guard.cpp
    ${PROJECT_SOURCE_DIR}/app/presentation/screens/auth/lock_screen.cpp
    ${PROJECT_SOURCE_DIR}/app/presentation/screens/auth/login_pin_screen.cpp
    ${PROJECT_SOURCE_DIR}/app/presentation/screens/auth/phone_screen.cpp
    ${PROJECT_SOURCE_DIR}/app/presentation/screens/auth/pin_setup_screen.cpp
    ${PROJECT_SOURCE_DIR}/app/presentation/screens/auth/register_profile_screen.cpp
    ${PROJECT_SOURCE_DIR}/app/presentation/screens/customer/cart_screen_line_card.cpp
    ${PROJECT_SOURCE_DIR}/app/presentation/screens/customer/catalog_shop_header.cpp
    ${PROJECT_SOURCE_DIR}/app/presentation/screens/customer/customer_debts_screen.cpp
    ${PROJECT_SOURCE_DIR}/app/presentation/screens/customer/customer_messages_screen.cpp
    ${PROJECT_SOURCE_DIR}/app/presentation/screens/customer/customer_payments_screen.cpp
    ${PROJECT_SOURCE_DIR}/app/presentation/screens/customer/customer_shop_card.cpp
    ${PROJECT_SOURCE_DIR}/app/presentation/screens/customer/customer_stats_cards.cpp
    ${PROJECT_SOURCE_DIR}/app/presentation/screens/customer/customer_stats_screen.cpp
    ${PROJECT_SOURCE_DIR}/app/presentation/screens/customer/join_preview_screen.cpp
    ${PROJECT_SOURCE_DIR}/app/presentation/screens/customer/payment_form_screen.cpp
    ${PROJECT_SOURCE_DIR}/app/presentation/screens/shared/notifications_card.cpp
    ${PROJECT_SOURCE_DIR}/app/presentation/screens/shared/order_details_sections.cpp
    ${PROJECT_SOURCE_DIR}/app/presentation/screens/shop/client_detail_screen.cpp
    ${PROJECT_SOURCE_DIR}/app/presentation/screens/shop/clients_screen.cpp
    ${PROJECT_SOURCE_DIR}/app/presentation/screens/shop/out_of_stock_restock_dialog.cpp
    ${PROJECT_SOURCE_DIR}/app/presentation/screens/shop/product_form_screen.cpp
    ${PROJECT_SOURCE_DIR}/app/presentation/screens/shop/shop_expenses_screen.cpp
    ${PROJECT_SOURCE_DIR}/app/presentation/screens/shop/shop_order_card.cpp
    ${PROJECT_SOURCE_DIR}/app/presentation/screens/shop/shop_pos_screen.cpp
    ${PROJECT_SOURCE_DIR}/app/presentation/screens/shop/shop_profile_screen.cpp
    ${PROJECT_SOURCE_DIR}/app/presentation/screens/shop/shop_profile_screen_actions.cpp
    ${PROJECT_SOURCE_DIR}/app/presentation/screens/shop/shop_sell_screen.cpp
    ${PROJECT_SOURCE_DIR}/app/presentation/screens/shop/shop_stats_screen.cpp
    ${PROJECT_SOURCE_DIR}/app/presentation/screens/shop/stock_product_tile.cpp
    ${PROJECT_SOURCE_DIR}/app/presentation/widgets/common/activity_log_tile.cpp
    ${PROJECT_SOURCE_DIR}/app/presentation/widgets/common/chip_row.cpp
    ${PROJECT_SOURCE_DIR}/app/presentation/widgets/common/date_range_picker.cpp
    ${PROJECT_SOURCE_DIR}/app/presentation/screens/shared/email_verify_reminder.cpp
    ${PROJECT_SOURCE_DIR}/app/presentation/widgets/common/star_row.cpp
    ${PROJECT_SOURCE_DIR}/app/presentation/widgets/common/terms_consent_sheet.cpp
    TARGET_DIRECTORY korvani_app PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  set_source_files_properties(
    ${PROJECT_SOURCE_DIR}/tests/app/widgets/terms_consent_sheet_test.cpp
    TARGET_DIRECTORY widgets_basic_test PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endif()
