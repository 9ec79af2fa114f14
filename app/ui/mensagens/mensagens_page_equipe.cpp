// The inbox page's ways into the teams: the new-conversation button's team and kind choice.

#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "mensagens/mensagens_estado.h"
#include "ui/mensagens/mensagens_page.h"

using namespace Qt::StringLiterals;

namespace {

QCoro::Task<std::optional<QString>> escolhaNoMenu(QWidget* ancora, QString titulo, QList<ItemDoMenu> itens) {
    const QPoint global = ancora->mapToGlobal(QPoint(0, ancora->height()));
    const std::optional<QVariant> v =
        co_await menuComSecoes(ancora, global, {SecaoDoMenu{std::move(titulo), std::move(itens)}});
    if (v) co_return v->toString();
    co_return std::nullopt;
}

ItemDoMenu item(QString rotulo, QString icone, QString valor, QString chave) {
    ItemDoMenu i;
    i.rotulo = std::move(rotulo);
    i.icone = std::move(icone);
    i.valor = std::move(valor);
    i.chave = std::move(chave);
    return i;
}

} // namespace

QCoro::Task<> MensagensPage::escolherNovaConversa(QWidget* ancora) {
    if (!perguntarEscolha) perguntarEscolha = &escolhaNoMenu;
    const std::shared_ptr<bool> vivo = _vivo;
    QPointer<QWidget> a(ancora);
    const QList<ResumoEquipe> equipes = _servicos.equipes ? _servicos.equipes() : QList<ResumoEquipe>{};
    std::optional<ResumoEquipe> equipe = _servicos.equipeAtiva ? _servicos.equipeAtiva() : std::nullopt;
    if (equipes.size() > 1 && a) {
        QList<ItemDoMenu> itens;
        for (const ResumoEquipe& e : equipes)
            itens << item(e.nome, u"grupos"_s, e.id, u"mensagens-nova-equipe-"_s + e.id);
        const std::optional<QString> escolhida =
            co_await perguntarEscolha(a, idioma::t(u"Escolha a equipe"_s), std::move(itens));
        if (!*vivo || !escolhida) co_return;
        equipe.reset();
        for (const ResumoEquipe& e : equipes)
            if (e.id == *escolhida) equipe = e;
        if (!equipe) co_return;
        // The chosen team becomes the active one even when the kind choice is then dismissed.
        if (_servicos.escolherEquipe) {
            try {
                co_await _servicos.escolherEquipe(equipe->id);
            } catch (...) {
                // Storing the preference may fail; the choice still holds for this flow.
            }
        }
        if (!*vivo) co_return;
    }
    if (equipes.isEmpty() || !equipe) {
        co_await novaConversa();
        co_return;
    }
    if (!a || !a->isVisible()) co_return;
    QList<ItemDoMenu> itens;
    const QList<ContaMensageiro> contas = _contas();
    if (std::any_of(contas.begin(), contas.end(),
                    [](const ContaMensageiro& c) { return c.possoResponder(); }))
        itens << item(idioma::t(u"Clientes/Canais"_s), u"conversa"_s, u"cliente"_s,
                      u"mensagens-nova-cliente"_s);
    itens << item(idioma::t(u"Conversa direta"_s), u"conta"_s, u"direta"_s, u"mensagens-nova-direta"_s);
    if (equipe->pode(u"cria_grupo"_s))
        itens << item(idioma::t(u"Novo grupo"_s), u"grupos"_s, u"grupo"_s, u"mensagens-nova-grupo"_s);
    if (equipe->pode(u"cria_canal"_s))
        itens << item(idioma::t(u"Novo canal"_s), u"hub"_s, u"canal"_s, u"mensagens-nova-canal"_s);
    if (equipe->pode(u"compartilha"_s))
        itens << item(idioma::t(u"Nova conversa de IA"_s), u"brilhos"_s, u"ia"_s, u"mensagens-nova-ia"_s);
    const std::optional<QString> tipo = co_await perguntarEscolha(
        a, idioma::t(u"Nova conversa"_s) + u" · "_s + equipe->nome, std::move(itens));
    if (!*vivo || !tipo) co_return;
    if (*tipo == u"cliente")
        co_await novaConversa();
    else if (_servicos.criarConversaDaEquipe && a)
        co_await _servicos.criarConversaDaEquipe(this, *equipe, *tipo, a);
}
