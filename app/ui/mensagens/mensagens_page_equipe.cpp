// The inbox page's ways into the teams: the new-conversation button's team and kind choice,
// the team inbox's rooms among the rows, and opening a room beside the list, as a page of its
// own, or (a shared AI room) in its own chat, also from the page's `sala` parameter.

#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "equipe/caixa_equipe.h"
#include "mensagens/mensagens_api.h"
#include "mensagens/mensagens_estado.h"
#include "mensagens/visual_mensagens.h"
#include "ui/base/navegador.h"
#include "ui/base/tema.h"
#include "ui/mensagens/aviso_mensagens.h"
#include "ui/mensagens/conversa_mensagens_view.h"
#include "ui/mensagens/mensagens_page.h"

#include <QStackedWidget>

using namespace Qt::StringLiterals;

namespace {

// Default answer to perguntarEscolha: one menu section whose title row is the question, opened at
// the anchor's bottom left corner. A dismissed menu gives no value, which callers treat as a
// cancelled flow.
QCoro::Task<std::optional<QString>> escolhaNoMenu(QWidget* ancora, QString titulo, QList<ItemDoMenu> itens) {
    const QPoint global = ancora->mapToGlobal(QPoint(0, ancora->height()));
    const std::optional<QVariant> v =
        co_await menuComSecoes(ancora, global, {SecaoDoMenu{std::move(titulo), std::move(itens)}});
    if (v) co_return v->toString();
    co_return std::nullopt;
}

// The valor comes back as the answer when the entry is chosen, so it must match what the caller
// compares against: a team id in the first menu, a kind such as "grupo" in the second.
ItemDoMenu item(QString rotulo, QString icone, QString valor, QString chave) {
    ItemDoMenu i;
    i.rotulo = std::move(rotulo);
    i.icone = std::move(icone);
    i.valor = std::move(valor);
    i.chave = std::move(chave);
    return i;
}

} // namespace

// Runs up to two menus and then hands over to one creation flow. The page or the anchor may go
// away during each wait, so after a menu the code tests the shared flag before touching a member,
// and holds the anchor through a QPointer.
QCoro::Task<> MensagensPage::escolherNovaConversa(QWidget* ancora) {
    if (!perguntarEscolha) perguntarEscolha = &escolhaNoMenu;
    const std::shared_ptr<bool> vivo = _vivo;
    QPointer<QWidget> a(ancora);
    // Taken once, before the first wait, so the id chosen in the menu is looked up in the same
    // list that filled it.
    const QList<ResumoEquipe> equipes = _servicos.equipes ? _servicos.equipes() : QList<ResumoEquipe>{};
    std::optional<ResumoEquipe> equipe = _servicos.equipeAtiva ? _servicos.equipeAtiva() : std::nullopt;
    // With a single team there is nothing to ask, and the active team read above is used as it is.
    if (equipes.size() > 1 && a) {
        QList<ItemDoMenu> itens;
        for (const ResumoEquipe& e : equipes)
            itens << item(e.nome, u"grupos"_s, e.id, u"mensagens-nova-equipe-"_s + e.id);
        const std::optional<QString> escolhida =
            co_await perguntarEscolha(a, idioma::t(u"Escolha a equipe"_s), std::move(itens));
        if (!*vivo || !escolhida) co_return;
        // The active team is dropped first, so an answer matching no listed id ends the flow
        // instead of silently continuing with the previously active team.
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
    // Without a team the kind menu would have no team to create in, so the button goes straight to
    // the customer flow.
    if (equipes.isEmpty() || !equipe) {
        co_await novaConversa();
        co_return;
    }
    if (!a || !a->isVisible()) co_return;
    QList<ItemDoMenu> itens;
    const QList<ContaMensageiro> contas = _contas();
    // Starting a customer conversation needs at least one account the person may reply from;
    // otherwise the entry is left out. A direct conversation is offered without a check, while the
    // other kinds each depend on a permission in the chosen team.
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
    // Only "cliente" is handled by this page. The other values pass unchanged as the kind given to
    // the team screens, so a new entry's value must be one they know.
    if (*tipo == u"cliente")
        co_await novaConversa();
    else if (_servicos.criarConversaDaEquipe && a)
        co_await _servicos.criarConversaDaEquipe(this, *equipe, *tipo, a);
}

// ---- Team rooms in the list

QList<ConversaDaCaixa> MensagensPage::_salas() const {
    return _servicos.caixaDaEquipe ? _servicos.caixaDaEquipe->salas() : QList<ConversaDaCaixa>{};
}

// Maps a room onto the row type the list displays. The lado argument says whether the list stands
// beside a panel; only then can a row be highlighted as the open one.
LinhaExibida MensagensPage::_linhaDaSala(const ConversaDaCaixa& s, bool lado) const {
    LinhaExibida l;
    l.chave = u"mensagens-equipe-"_s + s.id();
    l.salaId = s.id();
    l.nome = s.nome();
    QString iniciais;
    // Initials come from the first two words: "equipe de vendas" gives "ED", "suporte" gives "S",
    // and a name that is empty or only spaces falls back to "#".
    for (const QString& parte : s.nome().split(u' ', Qt::SkipEmptyParts).mid(0, 2))
        iniciais += parte.left(1).toUpper();
    l.iniciais = iniciais.isEmpty() ? u"#"_s : iniciais;
    l.corDoAvatar = visual_mensagens::corDoContato(s.id());
    const QString tipo = s.tipo();
    // The last branch serves channels and also any kind not named here.
    l.icone = tipo == u"ia"       ? u"brilhos"_s
              : tipo == u"direta" ? u"conta"_s
              : tipo == u"grupo"  ? u"grupos"_s
                                  : u"hub"_s;
    l.corDoIcone = tema::atual().cores().primaria.rgba();
    l.origem = s.equipeNome().isEmpty() ? idioma::t(u"Equipe"_s)
                                        : idioma::t(u"Equipe"_s) + u" · "_s + s.equipeNome();
    const std::optional<Json> ultima = s.ultima();
    l.previa =
        ultima ? caixa_equipe::textoSemMarcacao(registros_mensagens::textoDe(*ultima, "texto")) : QString();
    l.atividade = s.atividade();
    // Clamped before narrowing to int: -3 becomes 0 and 5,000,000 becomes 1,000,000.
    l.naoLidas = int(std::clamp<qint64>(s.naoLidas(), 0, 1'000'000));
    l.destacada = lado && _salaAberta && _salaAberta->id() == s.id();
    return l;
}

void MensagensPage::_mudouEquipe() {
    // A room that left the team inbox (the person was taken out, it was deleted) closes.
    CaixaDaEquipe* caixa = _servicos.caixaDaEquipe;
    // Until the inbox has loaded, a room it does not list proves nothing, so the open room is
    // kept.
    if (_salaAberta && caixa && caixa->carregada() && !caixa->porId(_salaAberta->id())) _salaAberta.reset();
    _reconstruir();
}

bool MensagensPage::_mostrarSala() {
    const bool mostrar = ladoALado() && _salaAberta && _servicos.salaDaEquipe;
    const QString chave = mostrar ? u"mensagens-sala-"_s + _salaAberta->id() : QString();
    if (_vistaDaSala && _vistaDaSala->objectName() != chave) {
        _painel->removeWidget(_vistaDaSala);
        _vistaDaSala->deleteLater();
    }
    if (!mostrar) return false;
    if (_vista) {
        _painel->removeWidget(_vista);
        _vista->deleteLater();
    }
    if (!_vistaDaSala) {
        QPointer<MensagensPage> eu(this);
        // The room's page calls this to close itself. It may outlive this page, hence the
        // QPointer; clearing the open room before rebuilding also removes the row's highlight.
        _vistaDaSala = _servicos.salaDaEquipe(_salaAberta->id(), _salaAberta->equipeId(), true, [eu] {
            if (!eu) return;
            eu->_salaAberta.reset();
            eu->_reconstruir();
        });
        if (!_vistaDaSala) return false;
        _vistaDaSala->setObjectName(chave);
        _painel->addWidget(_vistaDaSala);
    }
    _painel->setCurrentWidget(_vistaDaSala);
    return true;
}

QCoro::Task<> MensagensPage::abrirSala(ConversaDaCaixa sala) {
    ++_geracaoDaAbertura;
    const std::shared_ptr<bool> vivo = _vivo;
    if (sala.tipo() == u"ia") {
        // A shared AI room never opens in the panel: it has a chat of its own.
        if (_servicos.abrirSalaDeIa) co_await _servicos.abrirSalaDeIa(this, sala.id(), sala.equipeId());
        co_return;
    }
    if (ladoALado()) {
        _salaAberta = std::move(sala);
        // The panel holds either a room or a channel conversation, so opening one clears the other
        // before the rebuild.
        _aberta.reset();
        _reconstruir();
        co_return;
    }
    // The navigator is looked up before the room's page is built, so no page is created without
    // somewhere to push it. This one gets an empty close action.
    Navegador* nav = Navegador::de(this);
    if (!nav || !_servicos.salaDaEquipe) co_return;
    if (QWidget* tela = _servicos.salaDaEquipe(sala.id(), sala.equipeId(), false, {})) {
        tela->setObjectName(u"mensagens-sala-"_s + sala.id());
        nav->empurrar(tela);
    }
}

// Uses the inbox's own copy of the room when it has one and asks the server otherwise. The atual
// callback tells whether this opening is still wanted; it is checked after the fetch and again
// before opening.
QCoro::Task<> MensagensPage::_abrirSalaDoParametro(std::function<bool()> atual) {
    const std::shared_ptr<bool> vivo = _vivo;
    const QString id = _parametros.sala;
    try {
        std::optional<ConversaDaCaixa> sala =
            _servicos.caixaDaEquipe ? _servicos.caixaDaEquipe->porId(id) : std::nullopt;
        if (!sala) {
            if (!_servicos.buscarSala) co_return;
            const Json resposta = co_await _servicos.buscarSala(id);
            if (!*vivo || !atual()) co_return;
            const Json* lida = json::campo(resposta, "sala");
            ConversaDaCaixa nova;
            // A missing or malformed "sala" becomes an empty object, so the room can still be
            // opened from the id and team written below.
            nova.sala = lida && lida->is_object() ? *lida : Json::object();
            const QString daResposta = registros_mensagens::textoDe(nova.sala, "equipe_id");
            nova.sala["id"] = json::js(id);
            // The team from the page's parameters wins over the one in the answer.
            nova.sala["equipe_id"] = json::js(_parametros.equipe.isEmpty() ? daResposta : _parametros.equipe);
            sala = std::move(nova);
        }
        if (!*vivo || !atual()) co_return;
        // Awaited inside the try, so a failure while opening is reported like a failed fetch.
        co_await abrirSala(std::move(*sala));
    } catch (...) {
        // A closed page or an overtaken opening fails silently.
        if (*vivo && atual())
            visual_mensagens::avisarMensagens(
                this, _servicos.textoDoErroDaEquipe
                          ? _servicos.textoDoErroDaEquipe(std::current_exception())
                          : mensagens_api::textoDoErroDeMensagens(std::current_exception()));
    }
}
