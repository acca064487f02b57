-- Moving an offline customer's book onto an app customer: only onto a customer who has joined
-- this shop (joining is the consent), and the customer is told the book is now on the account.
create or replace function public.convert_offline_to_app(p_offline_customer_id uuid, p_customer_id uuid)
returns void
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    shop uuid := private.shop_caller();
    oc public.offline_customers;
    fr boolean;
    shop_name text;
begin
    select * into oc from public.offline_customers where id = p_offline_customer_id for update;
    if not found or oc.shop_id is distinct from shop then
        raise exception 'unauthorized';
    end if;
    perform 1 from public.shop_customers
     where shop_id = shop and customer_id = p_customer_id and is_active
       for update;
    if not found then
        raise exception 'not_member';
    end if;
    insert into public.debts (customer_id, shop_id, amount, description, created_at)
    select p_customer_id, shop, d.amount, d.description, d.created_at
      from public.offline_debts d
     where d.offline_customer_id = oc.id;
    insert into public.customer_logs (shop_id, customer_id, type, created_at)
    select shop, p_customer_id, l.type, l.created_at
      from public.offline_logs l
     where l.offline_customer_id = oc.id;
    update public.orders set customer_id = p_customer_id, offline_customer_id = null
     where offline_customer_id = oc.id;
    -- Its ledger and log rows go with it.
    delete from public.offline_customers where id = oc.id;
    select u.language = 'fr' into fr from public.users u where u.id = p_customer_id;
    select s.shop_name into shop_name from public.shops s where s.id = shop;
    insert into public.notifications (user_id, type, title, body, data)
    values (p_customer_id, 'general',
            case when fr then 'Carnet transféré' else 'تم نقل دفتر الدين' end,
            case when fr then 'La boutique ' || coalesce(shop_name, '') || ' a transféré votre carnet sur votre compte.'
                 else 'نقل المتجر ' || coalesce(shop_name, '') || ' دفتر دينك إلى حسابك.' end,
            jsonb_build_object('route', '/customer/debts', 'shop_id', shop));
end
$$;
