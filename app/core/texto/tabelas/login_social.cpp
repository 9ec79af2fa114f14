// The sign-in methods linked to the account: the card and the unlink dialog.

#include "core/texto/idioma_tabelas.h"

namespace {

using idioma_tabelas::Entrada;

// "Entrar com" and "Você deixa de entrar com" are followed by a provider's name.
constexpr Entrada tabela[] = {
    {u"Entrar com", u"Sign in with", u"Iniciar sesión con", u"サインイン:"},
    {u"Vinculado", u"Linked", u"Vinculado", u"連携済み"},
    {u"Não vinculado", u"Not linked", u"No vinculado", u"未連携"},
    {u"Vincular", u"Link", u"Vincular", u"連携する"},
    {u"Desvincular", u"Unlink", u"Desvincular", u"連携を解除"},
    {u"Cancelar", u"Cancel", u"Cancelar", u"キャンセル"},
    {u"Você deixa de entrar com", u"You'll stop signing in with", u"Dejarás de iniciar sesión con",
     u"このアカウントでの次の方法によるサインインを停止します:"},
    {u"nesta conta. Dá para vincular de novo depois.", u"on this account. You can link it again later.",
     u"en esta cuenta. Podrás vincularlo de nuevo después.", u"あとでもう一度連携できます。"},
    {u"Você deixa de entrar com a Apple nesta conta e o acesso do Lumora ao seu Apple ID é revogado.",
     u"You'll stop signing in with Apple on this account, and Lumora's access to your Apple ID is revoked.",
     u"Dejarás de iniciar sesión con Apple en esta cuenta y se revocará el acceso de Lumora a tu Apple ID.",
     u"このアカウントで Apple によるサインインができなくなり、Lumora の Apple ID "
     u"へのアクセスは取り消されます。"},
};

const idioma_tabelas::Registro registro(tabela);

} // namespace
