select * from vk;
 update vk set megjegyzes='a;b' where vk=1; -- megjegyzés; itt
select "x;y" from felvetel /* ; */