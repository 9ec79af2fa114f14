/*
 * Turns a set of flags into the entries of a conversation's options menu, and carries out the
 * entry the person picks. A click runs `_abrir`, which notes the account identity, gathers the
 * flags, shows the menu and hands the chosen value to `agirParaTeste`. The value strings set in
 * `secoes` are what that dispatch compares, so both must change together. `doSistema` and
 * `comSalasDe` fill the callbacks, and a missing optional callback keeps its entries out. Much of
 * the work is suspended while reads and dialogs run, so the code checks again afterwards that the
 * button and the account are still there.
 */
#include "ui/chat/menu_conversa.h"

#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/provedores/provedores.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/documentos/historico_para_saida.h"
#include "core/texto/idioma.h"
#include "data/db.h"
#include "data/store.h"
#include "equipe/caixa_equipe.h"
#include "equipe/chat_compartilhado.h"
#include "equipe/conversa_gerenciavel.h"
#include "equipe/equipe_estado.h"
#include "plataforma/recursos.h"
#include "ui/base/area_trabalho.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/dialogos_da_gaveta.h"
#include "ui/base/menu_com_secoes.h"
#include "ui/base/tema.h"
#include "ui/chat/lista_de_checkpoints.h"
#include "ui/equipe/acoes_da_conversa.h"
#include "ui/equipe/chat_compartilhado_ui.h"
#include "ui/equipe/compartilhar.h"
#include "ui/equipe/pessoas_da_conversa.h"
#include "ui/mensagem/acoes_mensagem_pessoal.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>

namespace menu_conversa {

// Pure mapping from flags to entries: it reads no service and keeps no state, so the caller
// decides everything beforehand. The order of the appends is the order of the entries.
QList<SecaoDoMenu> secoes(const CondicoesDoMenu& c) {
    // Only the label is translated. The value stays the same in every language because the
    // dispatch compares it, and the key derives from it: "pin" gives "menu-conversa-item-pin".
    const auto item = [](const char* rotulo, const char* valor, const char* icone) {
        ItemDoMenu i;
        i.rotulo = idioma::t(QString::fromUtf8(rotulo));
        i.valor = QString::fromLatin1(valor);
        i.icone = QString::fromLatin1(icone);
        i.chave = QStringLiteral("menu-conversa-item-") + QString::fromLatin1(valor);
        return i;
    };
    SecaoDoMenu primeira;
    if (c.temConversa) {
        primeira.itens << item("Renomear", "nome", "editar");
        // The label and the action differ on purpose: both labels carry the value "pin", since the
        // operation behind it toggles the state.
        primeira.itens << item(c.fixada ? "Desafixar" : "Fixar", "pin", "fixar");
        primeira.itens << item("Novo chat lateral", "lado", "mais");
        if (c.comCompartilhar) primeira.itens << item("Compartilhar", "share", "link");
        if (c.salaEncontrada) primeira.itens << item("Dados da conversa", "dados", "info");
        // The value is "ver-pessoas" because "pessoas" already belongs to the entry that starts
        // sharing. `agirParaTeste` turns it back into the room action "pessoas".
        if (c.salaEncontrada) primeira.itens << item("Pessoas da conversa", "ver-pessoas", "grupo");
        if (c.podePararCompartilhar) primeira.itens << item("Parar de compartilhar", "parar", "pessoas");
        if (c.podeTirarDaEquipe) primeira.itens << item("Remover da equipe", "tirar", "grupos");
        if (c.podeLevarParaEquipe) primeira.itens << item("Levar para a equipe", "levar", "grupos");
        if (c.podeAdicionarPessoas) primeira.itens << item("Adicionar pessoas", "pessoas", "pessoas");
        if (c.podeCompartilharComEquipe)
            primeira.itens << item("Compartilhar com a equipe", "equipe", "grupos");
        primeira.itens << item("Copiar conversa", "copiar", "copiar");
        if (c.comCheckpoints) primeira.itens << item("Checkpoints da conversa", "checkpoints", "relogio");
        if (c.comFixadas) primeira.itens << item("Mensagens fixadas", "fixadas", "fixar");
    }
    // The first section goes in even when it is empty. With no conversation and notices on, the
    // result has two sections, the first without entries.
    QList<SecaoDoMenu> r{primeira};
    if (c.comAvisos) {
        ItemDoMenu avisos = item("Meus avisos", "avisos", c.naoLidas >= 1 ? "sinoAtivo" : "sino");
        // The count is appended after translation, so it is not part of the translated text. With
        // 3 unread the label ends in " (3)" and the icon is "sinoAtivo"; with 0 both stay plain.
        if (c.naoLidas >= 1) avisos.rotulo += QStringLiteral(" (") + QString::number(c.naoLidas) + u')';
        SecaoDoMenu segunda;
        segunda.itens << avisos;
        r << segunda;
    }
    return r;
}

QString dica(int naoLidas) {
    QString t = idioma::t(QStringLiteral("Mais opções da conversa"));
    // Zero or a negative count leaves the bare text, the same limit `secoes` uses for its label.
    if (naoLidas >= 1)
        t += QStringLiteral(" · ") + idioma::t(QStringLiteral("Meus avisos")) + QStringLiteral(" (") +
             QString::number(naoLidas) + u')';
    return t;
}

namespace {
// The list of the conversation's checkpoints; a listing that fails is said to the person.
QCoro::Task<> mostrarCheckpoints(QWidget* contexto, RevisaoDeAlteracoes& revisao, QString id) {
    // The widget can be destroyed while the list is open, so after the wait it is reached only
    // through this guarded pointer.
    QPointer<QWidget> ainda(contexto);
    std::exception_ptr falha;
    try {
        auto mostrando = lista_de_checkpoints::mostrarCheckpointsDaConversa(contexto, revisao, id);
        co_await std::move(mostrando);
    } catch (...) {
        // The exception is kept and dealt with below, so it ends here as a log line and a notice
        // and does not travel on to whoever started the task.
        falha = std::current_exception();
    }
    if (!falha) co_return;
    // The log line is written even if the widget is gone; only the notice needs a living one.
    depuracao::escrever(QStringLiteral("[conversa] checkpoints: ") + depuracao::textoDoErro(falha));
    if (ainda)
        AvisoNoTopo::avisarNoTopo(
            ainda, idioma::t(QStringLiteral("Não foi possível concluir esta ação. Tente de novo.")));
}
} // namespace

// The callbacks hold references to these services, so the services must outlive the returned
// struct and every copy of it. `banco` is the exception: it is copied into the two readers.
AcoesDoMenu AcoesDoMenu::doSistema(const SessaoDaConta& sessao, ListaDeConversas& lista,
                                   ConversaAberta& aberta, const Provedores& provedores,
                                   RevisaoDeAlteracoes& revisao, const Store& store,
                                   std::function<Db&()> banco, AreaTrabalho& area) {
    AcoesDoMenu a;
    a.contaLocal = [&sessao] { return sessao.contaDasConversas(); };
    a.contaConectada = [&sessao]() -> std::optional<QString> {
        const auto& conta = sessao.conta();
        return conta ? std::optional(conta->id) : std::nullopt;
    };
    a.geracaoDaConta = [&store] { return store.geracaoContaLocal(); };
    // `banco()` is called at each read, so the database is looked up when it is needed and not
    // when the menu is wired.
    a.lerConversa = [banco](QString id) { return banco().getConversation(std::move(id)); };
    a.lerMensagens = [banco](QString id) { return banco().listMessages(std::move(id)); };
    a.alternarFixada = [&lista](QString id) { return lista.alternarFixada(std::move(id)); };
    a.renomear = [&lista](QString id, QString nome) {
        return lista.renomearConversa(std::move(id), std::move(nome));
    };
    a.conversaAtiva = [&aberta]() -> std::optional<QString> {
        const auto& atual = aberta.atual();
        return atual ? std::optional(atual->id) : std::nullopt;
    };
    a.novaAoLado = [&aberta, &provedores](Conversation de) {
        const std::optional<ProviderProfile> perfil = provedores.provedorDaConversa(de);
        // A conversation without a project stores an empty string, while the creation call takes
        // an optional. Passing the empty string on would name a project instead of saying there is
        // none.
        const std::optional<QString> projeto =
            de.projeto.isEmpty() ? std::nullopt : std::optional<QString>(de.projeto);
        return aberta.novaConversa(projeto, perfil, false);
    };
    a.abrirConversa = [&aberta](QString id) { return aberta.abrirConversa(std::move(id)); };
    a.colocarNoMosaico = [&area](QString id) { area.abrirNoMosaico(id); };
    a.checkpoints = [&revisao](QWidget* contexto, QString id) {
        // The callback returns nothing, so the task is let go here: the menu's own task ends
        // without waiting for the list to close. The pinned messages below work the same way.
        assincrono::soltar(mostrarCheckpoints(contexto, revisao, std::move(id)),
                           QStringLiteral("[conversa] checkpoints: "));
    };
    const ServicosDaMensagem fixadas{aberta, lista, sessao, provedores};
    a.fixadas = [fixadas](QWidget* contexto, QString id) {
        assincrono::soltar(acoes_mensagem_pessoal::abrirMensagensFixadas(contexto, std::move(id), fixadas),
                           QStringLiteral("[conversa] mensagens fixadas: "));
    };
    return a;
}

// Returns an extended copy and leaves this object as it was. `_abrir` tests the callbacks added
// here before it offers the room and sharing entries, so without this step those entries do not
// appear. The references taken must outlive the copy, as in `doSistema`.
AcoesDoMenu AcoesDoMenu::comSalasDe(ChatCompartilhado& compartilhado, EquipeEstado& equipes,
                                    const SessaoDaConta& sessao, const Provedores& provedores) const {
    AcoesDoMenu a = *this;
    a.podeAdicionarPessoas = [&sessao] {
        // The account is read at each call, so signing in or out changes the answer the next time
        // the menu opens.
        const auto& conta = sessao.conta();
        return compartilhar::podeAdicionarPessoas(conta ? std::optional(conta->email) : std::nullopt);
    };
    a.podeCompartilharComEquipe = [&equipes] { return compartilhar::podeCompartilharComEquipe(equipes); };
    // Copied to a local so the lambda below does not capture `this`, which may be a temporary when
    // the call is chained after `doSistema()`.
    const auto lerMensagens = this->lerMensagens;
    a.compartilharConversa = [&compartilhado, &equipes, &provedores,
                              lerMensagens](QWidget* contexto, Conversation c, bool preferirEquipe) {
        // The bundle is built for each share, so the callback keeps only the references and its
        // copy of the message reader.
        compartilhar::ServicosDoCompartilhar s{
            compartilhado.caixa(), compartilhado, equipes, lerMensagens,
            [&provedores] { return provedores.provedorDaSincronia(); },
            [](QWidget* w, QString sala) { return chat_compartilhado_ui::abrirChatCompartilhado(w, sala); },
            // An already shared chat opens its people.
            pessoas_da_conversa::abridor(chat_compartilhado_ui::servicosDasAcoes(compartilhado, equipes))};
        return compartilhar::compartilharConversa(contexto, std::move(c), std::move(s), preferirEquipe);
    };
    // Two lookups in a row: conversation id to room id, then room id to the inbox row that holds
    // the record. A miss in either gives nullopt, so a room known by id but absent from the inbox
    // counts as not found.
    a.salaDaConversa = [&compartilhado](QString id) -> std::optional<Json> {
        const std::optional<QString> sala = compartilhado.salaDe(id);
        if (!sala) return std::nullopt;
        const std::optional<ConversaDaCaixa> linha = compartilhado.caixa().porId(*sala);
        return linha ? std::optional(linha->sala) : std::nullopt;
    };
    a.agirNaSala = [&compartilhado, &equipes](QWidget* contexto, QString acao, Json sala) -> QCoro::Task<> {
        const acoes_da_conversa::ServicosDasAcoes s =
            chat_compartilhado_ui::servicosDasAcoes(compartilhado, equipes);
        // Showing the room's details is handled here because it needs only the room id; the other
        // actions take the whole record. A record without an id field passes an empty string.
        if (acao == u"dados") {
            const Json* id = json::campo(sala, "id");
            return chat_compartilhado_ui::abrirDadosDoChatCompartilhado(
                contexto, id ? json::formaDeTexto(*id) : QString(), s);
        }
        return acoes_da_conversa::executarAcaoDaConversa(contexto, std::move(acao), std::move(sala), s);
    };
    // The teams are read at the moment of the question, so a team joined or left since the wiring
    // is taken into account.
    a.podeLevarParaEquipe = [&equipes](const Json& sala) {
        return ConversaGerenciavel{sala}.podeLevarParaEquipe(equipes.equipes());
    };
    return a;
}

} // namespace menu_conversa

using namespace menu_conversa;

MenuDaConversa::MenuDaConversa(Dados dados, AcoesDoMenu acoes, QWidget* pai)
    : QToolButton(pai), _dados(std::move(dados)), _acoes(std::move(acoes)) {
    // The object name carries the conversation id, or "nova" without one. `definirDados` has to
    // build it the same way.
    setObjectName(QStringLiteral("menu-conversa-") +
                  (_dados.conversa ? _dados.conversa->id : QStringLiteral("nova")));
    const tema::Cores& c = tema::atual().cores();
    setFixedSize(34, 34);
    setIconSize(QSize(18, 18));
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setIcon(recursos::iconeDaInterface(QStringLiteral("pontosHorizontais"), c.naSuperficieVariante));
    setToolTip(dica(_dados.naoLidas));
    setAccessibleName(toolTip());
    // The unread dot is a child label placed by hand over the icon, outside any layout. No member
    // points to it; `definirDados` finds it again by its object name, so the two strings must
    // match.
    auto* ponto = new QLabel(this);
    ponto->setObjectName(QStringLiteral("menu-conversa-nao-lido"));
    ponto->setFixedSize(5, 5);
    ponto->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(tema::css(c.erro)));
    ponto->move(22, 9);
    ponto->setVisible(_dados.naoLidas > 0);
    // A click handler cannot wait for a coroutine, so the task is handed to `soltar` with the
    // prefix for its messages.
    connect(this, &QToolButton::clicked, this,
            [this] { assincrono::soltar(_abrir(), QStringLiteral("[conversa] menu: ")); });
}

// Brings the button in line with new data without rebuilding it: object name, tooltip and dot
// follow, while the callbacks and the captured identity stay.
void MenuDaConversa::definirDados(Dados dados) {
    _dados = std::move(dados);
    setObjectName(QStringLiteral("menu-conversa-") +
                  (_dados.conversa ? _dados.conversa->id : QStringLiteral("nova")));
    // The tooltip and accessible name are set only when the text differs, so a refresh with the
    // same count leaves them untouched.
    if (const QString nova = dica(_dados.naoLidas); nova != toolTip()) {
        setToolTip(nova);
        setAccessibleName(nova);
    }
    if (auto* ponto =
            findChild<QLabel*>(QStringLiteral("menu-conversa-nao-lido"), Qt::FindDirectChildrenOnly))
        ponto->setVisible(_dados.naoLidas > 0);
}

// Compares the present identity with the captured one, and all three parts must match. If the
// generation was 4 at capture and is 5 now, the answer is false even with equal ids. A missing
// callback yields the same default here as in the capture, so it never causes a mismatch.
bool MenuDaConversa::_mesmaConta() const {
    const QString conta = _acoes.contaLocal ? _acoes.contaLocal() : QString();
    const std::optional<QString> conectada = _acoes.contaConectada ? _acoes.contaConectada() : std::nullopt;
    const qint64 geracao = _acoes.geracaoDaConta ? _acoes.geracaoDaConta() : 0;
    return conta == _conta && conectada == _contaConectada && geracao == _geracao;
}

// Must run before `_mesmaConta` can give a meaningful answer. Code that calls `agirParaTeste`
// directly needs it too when copying, because `_copiar` uses `_conta` and the comparison.
void MenuDaConversa::capturarIdentidadeParaTeste() {
    _conta = _acoes.contaLocal ? _acoes.contaLocal() : QString();
    _contaConectada = _acoes.contaConectada ? _acoes.contaConectada() : std::nullopt;
    _geracao = _acoes.geracaoDaConta ? _acoes.geracaoDaConta() : 0;
}

QCoro::Task<> MenuDaConversa::_abrir() {
    QPointer<MenuDaConversa> self(this);
    // Captured before the first wait, so an account change during the database read is noticed
    // before the menu is shown.
    capturarIdentidadeParaTeste();

    CondicoesDoMenu c;
    c.temConversa = _dados.conversa.has_value();
    c.comCompartilhar = bool(_dados.compartilhar);
    c.comCheckpoints = bool(_acoes.checkpoints);
    c.comFixadas = bool(_acoes.fixadas);
    c.comAvisos = bool(_dados.avisos);
    c.naoLidas = _dados.naoLidas;
    if (_dados.conversa) {
        c.fixada = _dados.conversa->pinned;
        // The pin state is read afresh because `_dados` may be older than the last toggle. If the
        // read finds no conversation, the state in `_dados` stands.
        if (_acoes.lerConversa) {
            auto lendo = _acoes.lerConversa(_dados.conversa->id);
            const std::optional<Conversation> lida = co_await std::move(lendo);
            if (!self) co_return;
            if (lida) c.fixada = lida->pinned;
        }
        // A shared conversation offers what the person may do with its room; one not shared
        // yet, sharing it.
        const std::optional<Json> sala = _salaAgora();
        // A room whose actions are not wired gets neither these entries nor the sharing ones
        // below, since that branch requires that no room was found.
        if (sala && _acoes.agirNaSala) {
            const ConversaGerenciavel g{*sala};
            c.salaEncontrada = true;
            c.podePararCompartilhar = g.podePararCompartilhar();
            c.podeTirarDaEquipe = g.podeTirarDaEquipe();
            c.podeLevarParaEquipe = _acoes.podeLevarParaEquipe && _acoes.podeLevarParaEquipe(*sala);
        }
        // Conversations whose id starts with "sala_" are not offered sharing, even when no room
        // record turns up for them.
        if (!sala && _acoes.compartilharConversa &&
            !_dados.conversa->id.startsWith(QStringLiteral("sala_"))) {
            c.podeAdicionarPessoas = _acoes.podeAdicionarPessoas && _acoes.podeAdicionarPessoas();
            c.podeCompartilharComEquipe =
                _acoes.podeCompartilharComEquipe && _acoes.podeCompartilharComEquipe();
        }
    }
    // The read above may have taken time: a hidden button or another account ends here, without a
    // menu.
    if (!isVisible() || !_mesmaConta()) co_return;
    const QPoint onde = mapToGlobal(rect().bottomLeft());
    auto abrindo = menuComSecoes(this, onde, secoes(c));
    const std::optional<QVariant> escolha = co_await std::move(abrindo);
    // The menu can stay open for long, so the same conditions are tested again before acting.
    // `self` comes first because the others read the object.
    if (!escolha || !self || !self->isVisible() || !self->_mesmaConta()) co_return;
    co_await self->agirParaTeste(escolha->toString());
}

// Dispatches by value. An unknown value, or one whose callback is missing, does nothing and raises
// no error.
QCoro::Task<> MenuDaConversa::agirParaTeste(QString valor) {
    // This value and the next come before the conversation check because they work without a
    // conversation.
    if (valor == u"avisos") {
        if (_dados.avisos) _dados.avisos();
        co_return;
    }
    if (valor == u"janela") {
        if (_dados.abrirEmJanela) _dados.abrirEmJanela();
        co_return;
    }
    if (!_dados.conversa) co_return;
    const QString id = _dados.conversa->id;
    if (valor == u"nome") {
        co_await _renomear();
    } else if (valor == u"pin") {
        if (_acoes.alternarFixada) co_await _acoes.alternarFixada(id);
    } else if (valor == u"copiar") {
        co_await _copiar();
    } else if (valor == u"lado") {
        co_await _aoLado();
    } else if (valor == u"share") {
        if (_dados.compartilhar) _dados.compartilhar();
    } else if (valor == u"pessoas" || valor == u"equipe") {
        // Both entries lead into the same sharing flow; the last argument is true only for
        // "equipe", which asks it to prefer a team.
        if (_acoes.compartilharConversa)
            co_await _acoes.compartilharConversa(this, *_dados.conversa, valor == u"equipe");
    } else if (valor == u"parar" || valor == u"tirar" || valor == u"levar" || valor == u"dados" ||
               valor == u"ver-pessoas") {
        // Back to the name the room action uses. It is safe to reuse `valor` here because the
        // sharing branch above has already been passed.
        if (valor == u"ver-pessoas") valor = QStringLiteral("pessoas");
        // The room is looked up again instead of being kept from when the menu was built, so the
        // action gets the current record. If the room has vanished meanwhile, nothing runs.
        if (const std::optional<Json> sala = _salaAgora(); sala && _acoes.agirNaSala)
            co_await _acoes.agirNaSala(this, valor, *sala);
    } else if (valor == u"checkpoints") {
        if (_acoes.checkpoints) _acoes.checkpoints(this, id);
    } else if (valor == u"fixadas") {
        if (_acoes.fixadas) _acoes.fixadas(this, id);
    }
}

// Nullopt covers three cases: no conversation, no lookup wired, or no room found. Callers treat
// them alike.
std::optional<Json> MenuDaConversa::_salaAgora() const {
    if (!_dados.conversa || !_acoes.salaDaConversa) return std::nullopt;
    return _acoes.salaDaConversa(_dados.conversa->id);
}

// Needs a conversation in `_dados`; `agirParaTeste` checks that before calling, as it does for
// `_copiar` and `_aoLado`.
QCoro::Task<> MenuDaConversa::_renomear() {
    QPointer<MenuDaConversa> self(this);
    dialogos_da_gaveta::PedidoDeTexto pedido;
    pedido.titulo = idioma::t(QStringLiteral("Renomear conversa"));
    // The name as the list shows it: an untitled conversation's in the person's language.
    const QString mostrado = idioma::tituloDaConversa(_dados.conversa->title);
    pedido.inicial = mostrado;
    pedido.rotuloOk = idioma::t(QStringLiteral("Salvar"));
    // Taken before the dialog opens, so the new name goes to the conversation the dialog was
    // opened for even if `definirDados` brings another one meanwhile.
    const QString id = _dados.conversa->id;
    auto pedindo = dialogos_da_gaveta::pedirTexto(this, std::move(pedido));
    const std::optional<QString> nome = co_await std::move(pedindo);
    // The name goes as typed; the central state trims it. Kept as it was, it stays untitled.
    if (!nome || nome->trimmed().isEmpty() || *nome == mostrado || !self || !_acoes.renomear) co_return;
    co_await _acoes.renomear(id, *nome);
}

QCoro::Task<> MenuDaConversa::_copiar() {
    QPointer<MenuDaConversa> self(this);
    // Holds the guarded pointer and not `this`, so it can still be called after the button is gone
    // and then answers false. It also goes to the history reader as its validity test.
    const auto valido = [self] { return self && self->isVisible() && self->_mesmaConta(); };
    try {
        auto lendo = historico_para_saida::lerHistoricoParaSaida(
            _conta, _dados.conversa->id, _acoes.lerMensagens, _acoes.lerConversa, valido);
        const std::optional<HistoricoParaSaida> historico = co_await std::move(lendo);
        // Tested once more after the wait, because the clipboard is shared with the whole system
        // and must not receive a conversation after the account changed.
        if (!historico || !valido()) co_return;
        QGuiApplication::clipboard()->setText(historico->textoParaCopia(idioma::t(QStringLiteral("Você"))));
        AvisoNoTopo::avisarNoTopo(self,
                                  aviso_no_topo::snackBarDeCopia(self, idioma::t(QStringLiteral("Copiado"))));
    } catch (...) {
        depuracao::escrever(QStringLiteral("[conversa] copiar: ") +
                            depuracao::textoDoErro(std::current_exception()));
        // The failure is logged in any case; the notice appears only if the button is still shown
        // for the same account.
        if (valido())
            AvisoNoTopo::avisarNoTopo(
                self, idioma::t(QStringLiteral("Não foi possível concluir esta ação. Tente de novo.")));
    }
}

QCoro::Task<> MenuDaConversa::_aoLado() {
    QPointer<MenuDaConversa> self(this);
    // Read before the creation, so the conversation open until then can be opened again
    // afterwards.
    const std::optional<QString> ativa = _acoes.conversaAtiva ? _acoes.conversaAtiva() : std::nullopt;
    if (!_acoes.novaAoLado) co_return;
    const Conversation de = *_dados.conversa;
    // The conversation and the callbacks are copied into the coroutine, so the remaining steps do
    // not touch the button, which may be gone by then.
    const AcoesDoMenu acoes = _acoes;
    auto criando = acoes.novaAoLado(de);
    const Conversation nova = co_await std::move(criando);
    // With no conversation open before, there is nothing to return to and the new one goes
    // straight to the mosaic.
    if (ativa && acoes.abrirConversa) {
        auto abrindo = acoes.abrirConversa(*ativa);
        co_await std::move(abrindo);
    }
    // Last, so the new chat is placed in the mosaic after the earlier conversation is open again.
    if (acoes.colocarNoMosaico) acoes.colocarNoMosaico(nova.id);
}
