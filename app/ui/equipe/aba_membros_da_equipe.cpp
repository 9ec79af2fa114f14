/*
 * Shows a team's members and, to admins, its pending invitations, and carries out the actions on
 * both. Members and roles come from the shared detail object, whose change signal rebuilds the
 * tab; invitations are held here and fetched after the detail, once the role is known. Row clicks,
 * buttons and context menus all end in _acaoMembro or _acaoDoConvite, which choose the request
 * from a short action key. Menus, dialogs and requests are awaited, so a weak pointer tells
 * afterwards whether the tab still exists.
 */
#include "ui/equipe/aba_membros_da_equipe.h"

#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "equipe/gestao_equipe.h"
#include "plataforma/recursos.h"
#include "sync/zu_sync.h"
#include "ui/base/componentes.h"
#include "ui/base/dialogos_da_gaveta.h"
#include "ui/base/fluxo.h"
#include "ui/base/largura.h"
#include "ui/base/menu_com_secoes.h"
#include "ui/base/tema.h"
#include "ui/conversa_entre_pessoas/tiques.h"
#include "ui/equipe/com_menu_de_contexto.h"
#include "ui/equipe/controles_da_gestao.h"
#include "ui/equipe/equipe_page.h"
#include "ui/equipe/foto_da_pessoa.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

using namespace Qt::StringLiterals;
using gestao_equipe::inteiroDe;
using gestao_equipe::textoDe;

namespace {

const tema::Cores& cores() {
    return tema::atual().cores();
}

// Marks presence in the online count and in the presence line; being fixed, it stays the same in
// every theme.
constexpr QRgb kVerde = 0xFF16A34A;

// Gives the middle in screen coordinates, or a null point for a missing or zero-sized widget.
// QRect::center rounds down: a 36 by 36 button with its corner at (100, 200) gives (117, 217).
QPoint centroDe(const QWidget* w) {
    if (!w || w->width() <= 0 || w->height() <= 0) return {};
    return w->mapToGlobal(w->rect().center());
}

QString textoDoItem(const QString& texto) {
    return texto;
}

// A member row: a plain click opens the member menu where the press went down (the avatar and
// texts let their clicks through; the row's buttons keep theirs).
class LinhaDoMembro : public QWidget {
public:
    explicit LinhaDoMembro(std::function<void(QPoint)> aoClicar) : _aoClicar(std::move(aoClicar)) {}

protected:
    void mousePressEvent(QMouseEvent* e) override {
        // Kept in screen coordinates, because the menu opens at a screen position and not at one
        // inside the row.
        if (e->button() == Qt::LeftButton) _onde = e->globalPosition().toPoint();
        QWidget::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // The click counts only if the button is released inside the row, so dragging out of it
        // cancels. A null _onde means that no press was recorded, and then the release point is
        // used.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && _aoClicar)
            _aoClicar(_onde.isNull() ? e->globalPosition().toPoint() : _onde);
        QWidget::mouseReleaseEvent(e);
    }

private:
    std::function<void(QPoint)> _aoClicar;
    QPoint _onde;
};

} // namespace

// The order matters: redesenhar reads _detalhe, _raiz and _campoDeBusca, so all three are made
// before the first draw. That draw shows the spinner if the detail has nothing yet, and the load
// started last brings the rest.
AbaMembrosDaEquipe::AbaMembrosDaEquipe(ResumoEquipe equipe, EquipeEstado& estado,
                                       std::function<void(QString)> conversaDireta, QWidget* pai)
    : QWidget(pai), _equipe(std::move(equipe)), _conversaDireta(std::move(conversaDireta)) {
    setObjectName(u"membros-"_s + _equipe.id);
    QPointer<AbaMembrosDaEquipe> eu(this);
    // The detail is a child of the tab and is destroyed with it; the callback still goes through a
    // weak pointer, so a late message finds either a living tab or nothing.
    _detalhe = new DetalheDaEquipe(
        _equipe.id, estado,
        [eu](QString t) {
            if (eu) eu->_avisar(t);
        },
        this);
    connect(_detalhe, &DetalheDaEquipe::mudou, this, &AbaMembrosDaEquipe::redesenhar);
    _raiz = new QVBoxLayout(this);
    _raiz->setContentsMargins(0, 0, 0, 0);
    _campoDeBusca = new QLineEdit;
    _campoDeBusca->setObjectName(u"equipe-buscar-membro"_s);
    _campoDeBusca->setPlaceholderText(idioma::t(u"Buscar por nome ou e-mail"_s));
    _campoDeBusca->setClearButtonEnabled(true);
    // Typing rebuilds only the rows. The field and the cards around it stay in place, so the
    // cursor is not disturbed at each letter.
    connect(_campoDeBusca, &QLineEdit::textChanged, this, [this](const QString& t) {
        _busca = t;
        _redesenharLinhas();
    });
    // Colours are read while the widgets are built, so a theme change needs a full rebuild to
    // show.
    gestao_equipe_tela::redesenharNoTema(this, [this] { redesenhar(); });
    redesenhar();
    assincrono::soltar(_carregar(), u"[equipe] membros: "_s);
}

QString AbaMembrosDaEquipe::_base() const {
    return u"/"_s + ZuSync::segmento(_equipe.id);
}

// Messages that arrive while the tab is hidden are dropped, not kept for later.
void AbaMembrosDaEquipe::_avisar(const QString& texto) {
    if (isVisible()) equipe_page::avisarEquipe(this, texto);
}

// Runs in two steps, because the role that decides on the second is read from the detail. Someone
// who is not an admin stops after the first, and _convites stays as it was.
QCoro::Task<> AbaMembrosDaEquipe::_carregar() {
    QPointer<AbaMembrosDaEquipe> eu(this);
    auto lendo = _detalhe->carregarDetalhe();
    co_await std::move(lendo);
    if (!eu || !_detalhe->admin()) co_return;
    try {
        auto pedindo = EquipeApi::pedir("GET", _base() + u"/convites"_s);
        const Json r = co_await std::move(pedindo);
        if (!eu) co_return;
        _convites = gestao_equipe::objetosDe(r, "data");
        redesenhar();
    } catch (const std::exception&) {
        // The pending invitations keep what they showed.
    }
}

// Does a write through the detail and, only if it succeeded, loads everything again. The
// invitations are not part of the detail, so a change to them shows only after this second load.
// The result is returned even when the tab has gone in the meantime.
QCoro::Task<bool> AbaMembrosDaEquipe::_fazerERecarregar(QByteArray metodo, QString caminho,
                                                        std::optional<Json> corpo, QString ok) {
    QPointer<AbaMembrosDaEquipe> eu(this);
    auto fazendo = _detalhe->fazer(metodo, caminho, std::move(corpo), ok);
    const bool feito = co_await std::move(fazendo);
    if (feito && eu) {
        auto lendo = _carregar();
        co_await std::move(lendo);
    }
    co_return feito;
}

// Throws away the whole content and builds it again from the detail, _convites and _busca. It can
// run at any time: on a change of the detail, on a new theme or after the invitations arrive.
void AbaMembrosDaEquipe::redesenhar() {
    // The search field outlives every rebuild (its text and focus stay).
    _campoDeBusca->setParent(nullptr);
    const bool comFoco = _campoDeBusca->hasFocus();
    // The search field has no parent by now; if it were still inside the old content, it would
    // leave the screen with it.
    if (_conteudo) componentes::tirarDaTela(_conteudo);
    // The old rows' layout goes with the content, so the pointer is cleared; until a new one is
    // set, _redesenharLinhas returns at once.
    _linhas = nullptr;
    if (!_detalhe->detalhe()) {
        _conteudo = new QWidget;
        auto* v = new QVBoxLayout(_conteudo);
        v->addStretch();
        v->addWidget(componentes::girador(28, 3), 0, Qt::AlignCenter);
        v->addStretch();
        _raiz->addWidget(_conteudo);
        _conteudo->show();
        // While there is no place for it, the field is kept as a hidden child of the tab, which
        // then still owns and deletes it.
        _campoDeBusca->setParent(this);
        _campoDeBusca->hide();
        return;
    }
    QVBoxLayout* coluna = nullptr;
    QScrollArea* centro = centroDaGestao(coluna, aoPuxarCarrega(this, &AbaMembrosDaEquipe::_carregar));
    _conteudo = centro;
    const bool admin = _detalhe->admin();
    const QList<Json> membros = _detalhe->membros();
    qint64 online = 0;
    // Only the JSON value true counts as online; a missing key or a text such as "true" does not.
    for (const Json& m : membros)
        if (m.value("online", Json(false)) == true) ++online;

    auto* numeros = new QWidget;
    auto* fluxo = new LayoutDeFluxo(tema::espaco::p, tema::espaco::p, Qt::AlignLeft, numeros);
    fluxo->setContentsMargins(0, 0, 0, 0);
    // The singular is used for exactly one member, so zero also takes the plural.
    fluxo->addWidget(numeroDaGestao(QString::number(membros.size()),
                                    idioma::t(membros.size() == 1 ? u"membro"_s : u"membros"_s), u"grupos"_s,
                                    cores().primaria));
    fluxo->addWidget(
        numeroDaGestao(QString::number(online), idioma::t(u"online agora"_s), u"conta"_s, QColor(kVerde)));
    if (admin)
        fluxo->addWidget(numeroDaGestao(QString::number(_convites.size()), idioma::t(u"convites pendentes"_s),
                                        u"email"_s, cores().terciaria));
    coluna->addWidget(numeros);

    auto* cartao = new CartaoDeSecao(
        u"grupos"_s, idioma::t(u"Membros"_s) + u" · "_s + QString::number(membros.size()),
        admin
            ? idioma::t(u"Toque no papel para mudar. Botão direito ou toque longo em alguém abre as ações."_s)
            : idioma::t(u"Quem faz parte desta equipe."_s));
    cartao->setObjectName(u"equipe-cartao-membros"_s);
    if (admin) {
        auto* botoes = new QHBoxLayout;
        auto* email = componentes::botao(idioma::t(u"Convidar por e-mail"_s), "preenchido");
        email->setObjectName(u"equipe-convidar-email"_s);
        connect(email, &QPushButton::clicked, this,
                [this] { assincrono::soltar(_convidarEmail(), u"[equipe] convidar: "_s); });
        auto* link = componentes::botao(idioma::t(u"Link de convite"_s), "contorno");
        link->setObjectName(u"equipe-criar-link"_s);
        connect(link, &QPushButton::clicked, this,
                [this] { assincrono::soltar(_criarLink(), u"[equipe] link: "_s); });
        botoes->addWidget(email);
        botoes->addWidget(link);
        botoes->addStretch();
        cartao->corpo()->addLayout(botoes);
    }
    // The search field appears from the seventh member on; with six or fewer it is put away under
    // the tab.
    if (membros.size() > 6) {
        cartao->corpo()->addWidget(_campoDeBusca);
        _campoDeBusca->show();
        if (comFoco) _campoDeBusca->setFocus();
    } else {
        _campoDeBusca->setParent(this);
        _campoDeBusca->hide();
    }
    auto* linhas = new QWidget;
    // Must be set before _redesenharLinhas is called below, since that method fills whatever
    // layout this points to.
    _linhas = new QVBoxLayout(linhas);
    _linhas->setContentsMargins(0, 0, 0, 0);
    _linhas->setSpacing(0);
    cartao->corpo()->addWidget(linhas);
    coluna->addWidget(cartao);
    _redesenharLinhas();

    if (admin) {
        auto* convites = new CartaoDeSecao(
            u"email"_s, idioma::t(u"Convites pendentes"_s) + u" · "_s + QString::number(_convites.size()),
            _convites.isEmpty() ? idioma::t(u"Nenhum convite esperando resposta."_s)
                                : idioma::t(u"Reenvie, copie o link ou cancele quando quiser."_s));
        convites->setObjectName(u"equipe-cartao-convites"_s);
        for (qsizetype i = 0; i < _convites.size(); ++i) {
            if (i > 0) convites->corpo()->addWidget(componentes::divisor());
            convites->corpo()->addWidget(_linhaDoConvite(_convites[i]));
        }
        coluna->addWidget(convites);
    }
    coluna->addStretch();
    _raiz->addWidget(_conteudo);
    _conteudo->show();
}

// Replaces the rows with the members that pass the search, using the detail already in memory and
// no request. The account id and roles are read anew each time, so the rows follow the current
// account.
void AbaMembrosDaEquipe::_redesenharLinhas() {
    if (!_linhas) return;
    while (QLayoutItem* item = _linhas->takeAt(0)) {
        if (QWidget* w = item->widget()) componentes::tirarDaTela(w);
        delete item;
    }
    const QString eu = EquipeApi::contexto().capturar().idDaConta;
    const bool admin = _detalhe->admin();
    const bool dono = _detalhe->dono();
    bool primeira = true;
    for (const Json& m : _detalhe->membros()) {
        if (!gestao_equipe::passaNaBusca(m, _busca)) continue;
        // The divider goes before each shown row except the first. It depends on rows shown, not
        // on position: if the search skips the first two members, the third starts the list
        // without one.
        if (!primeira) _linhas->addWidget(componentes::divisor());
        primeira = false;
        _linhas->addWidget(_linhaDoMembro(m, admin, dono, eu));
    }
}

// Needs a loaded detail, because the blocked list is read from it without a test; redesenhar
// ensures this by returning before any rows exist. The unnamed admin flag is not used: only
// ownership changes how the row is built.
QWidget* AbaMembrosDaEquipe::_linhaDoMembro(const Json& m, bool, bool dono, const QString& eu) {
    const QString id = textoDe(m, "user_id");
    const QString nome = textoDe(m, "nome");
    const QString papel = textoDe(m, "papel");
    // Without the test for an empty id, a member lacking "user_id" would pass for the person
    // themselves whenever no account id is known.
    const bool proprio = !eu.isEmpty() && id == eu;
    const bool online = m.value("online", Json(false)) == true;
    const Json bloqueados = _detalhe->detalhe()->value("bloqueados", Json::array());

    // The row outlives the loop over the members, so its callbacks hold their own copy and not the
    // reference.
    const Json membroDaLinha = m;
    QPointer<AbaMembrosDaEquipe> vivo(this);
    auto* linha = new LinhaDoMembro([vivo, membroDaLinha](QPoint global) {
        if (vivo) assincrono::soltar(vivo->_menuDoMembro(membroDaLinha, global), u"[equipe] menu: "_s);
    });
    linha->setCursor(Qt::PointingHandCursor);
    auto* h = new QHBoxLayout(linha);
    h->setContentsMargins(0, tema::espaco::p, 0, tema::espaco::p);
    h->setSpacing(tema::espaco::m);
    h->addWidget(new FotoDaPessoa({nome, textoDe(m, "foto"), id, {}, 44, online}), 0, Qt::AlignTop);
    auto* v = new QVBoxLayout;
    v->setSpacing(2);
    QLabel* rotuloNome = componentes::textoSimples(
        proprio ? nome + u" ("_s + idioma::t(u"você"_s) + u')' : nome, 14, cores().naSuperficie, true);
    rotuloNome->setObjectName(u"membro-nome"_s);
    v->addWidget(rotuloNome);
    auto* papelLinha = new QHBoxLayout;
    papelLinha->setSpacing(tema::espaco::p);
    // Only the owner gets a role button, and not on their own row or on that of anyone whose role
    // is "dono". All other cases show the role as a plain label.
    if (dono && !proprio && papel != u"dono") {
        auto* seletor = new QToolButton;
        seletor->setObjectName(u"membro-papel-"_s + id);
        seletor->setToolTip(idioma::t(u"Mudar o papel"_s));
        seletor->setAutoRaise(true);
        seletor->setCursor(Qt::PointingHandCursor);
        auto* dentro = new QHBoxLayout(seletor);
        dentro->setContentsMargins(0, 0, 0, 0);
        QLabel* e = etiquetaDoPapel(papel, true);
        // The label covers the button, so it must let the mouse through or the button would never
        // be clicked.
        e->setAttribute(Qt::WA_TransparentForMouseEvents);
        dentro->addWidget(e);
        // A QToolButton takes its size from its own text and icon, not from a layout placed inside
        // it, so the size comes from the label: 60 by 20 gives 62 by 22.
        seletor->setFixedSize(e->sizeHint() + QSize(2, 2));
        const Json membro = m;
        QPointer<QToolButton> s(seletor);
        connect(seletor, &QToolButton::clicked, this, [this, membro, s, papel] {
            if (!s) return;
            SecaoDoMenu secao;
            secao.itens << ItemDoMenu{idioma::t(u"Admin"_s), {}, u"admin"_s, false, papel == u"admin"}
                        << ItemDoMenu{idioma::t(u"Membro"_s), {}, u"membro"_s, false, papel == u"membro"};
            QPointer<AbaMembrosDaEquipe> eu(this);
            const ContextoDaContaApi::Captura conta = EquipeApi::contexto().capturar();
            // The lambda captures nothing and takes all it needs by value: a coroutine copies its
            // parameters into its own frame, while captures would die with the lambda object as
            // soon as the click handler returns.
            auto escolher = [](auto eu, auto s, auto secao, auto membro, auto conta) -> QCoro::Task<> {
                auto abrindo = menuNoControle(s, {secao});
                const std::optional<QVariant> v = co_await std::move(abrindo);
                // The menu can stay open for long. Nothing is sent if no role was picked, the tab
                // has gone or the account is no longer the one captured at the click.
                if (!v || !eu || !EquipeApi::contexto().atual(conta)) co_return;
                auto fazendo = eu->_acaoMembro(membro, v->toString());
                co_await std::move(fazendo);
            };
            assincrono::soltar(escolher(eu, s, secao, membro, conta), u"[equipe] papel: "_s);
        });
        papelLinha->addWidget(seletor);
    } else {
        papelLinha->addWidget(etiquetaDoPapel(papel));
    }
    if (gestao_equipe::bloqueado(m, bloqueados)) {
        QLabel* b = componentes::iconeFixo(u"cadeado"_s, cores().erro, 14);
        b->setObjectName(u"membro-bloqueado"_s);
        b->setToolTip(idioma::t(u"Bloqueado"_s));
        papelLinha->addWidget(b);
    }
    papelLinha->addStretch();
    v->addLayout(papelLinha);
    const QString email = textoDe(m, "email");
    if (!email.isEmpty()) {
        QLabel* e = componentes::rotulo(email, "legenda");
        e->setObjectName(u"membro-email"_s);
        v->addWidget(e);
    }
    QString presenca;
    const qint64 visto = inteiroDe(m, "visto_em");
    // Being online wins over any last-seen time. Otherwise a value below 1 reads as never having
    // opened the team. The last message and the joining date are added only when their times are
    // above zero.
    if (online)
        presenca = idioma::t(u"online agora"_s);
    else
        presenca =
            visto < 1 ? idioma::t(u"ainda não abriu a equipe"_s) : tiques::textoDoVistoPorUltimo(visto);
    if (inteiroDe(m, "ultimo_uso") > 0)
        presenca += u" · "_s + idioma::t(u"última mensagem"_s) + u' ' +
                    gestao_equipe::textoDeHaQuanto(inteiroDe(m, "ultimo_uso"));
    // section keeps what stands before the first space, so a date written as "12/03 14:05" would
    // show as "12/03".
    if (inteiroDe(m, "entrou_em") > 0)
        presenca += u" · "_s + idioma::t(u"entrou em"_s) + u' ' +
                    gestao_equipe::dataCurta(inteiroDe(m, "entrou_em")).section(u' ', 0, 0);
    QLabel* p = online ? componentes::textoSimples(presenca, 12, QColor(kVerde), true)
                       : componentes::textoSimples(presenca, 12, cores().naSuperficieVariante);
    p->setObjectName(u"membro-presenca"_s);
    p->setWordWrap(true);
    // Leaves room for two lines of wrapped text: with a line spacing of 15 the limit is 32, and
    // anything longer is cut off.
    p->setMaximumHeight(p->fontMetrics().lineSpacing() * 2 + 2);
    v->addWidget(p);
    h->addLayout(v, 1);

    const Json membro = m;
    QPointer<AbaMembrosDaEquipe> eu2(this);
    const auto abrirMenu = [eu2, membro](QPoint global) {
        if (eu2) assincrono::soltar(eu2->_menuDoMembro(membro, global), u"[equipe] menu: "_s);
    };
    // The person's own row has a gap of 36 in place of the "Mais" button; its menu still opens by
    // click or context menu.
    if (proprio) {
        h->addSpacing(36);
    } else {
        QToolButton* mais = componentes::botaoDeIcone(u"mais"_s, idioma::t(u"Mais opções"_s));
        mais->setObjectName(u"membro-mais-"_s + id);
        QPointer<QToolButton> pm(mais);
        connect(mais, &QToolButton::clicked, this, [pm, abrirMenu] {
            if (pm) abrirMenu(centroDe(pm));
        });
        h->addWidget(mais, 0, Qt::AlignVCenter);
    }
    // The row click, the "Mais" button and the context menu all lead to _menuDoMembro and differ
    // only in where the menu opens.
    auto* area = new ComMenuDeContexto(linha, abrirMenu);
    area->setObjectName(u"equipe-membro-"_s + id);
    return area;
}

// Builds the menu from what is known at the moment of opening, not when the row was drawn, so a
// changed role or block shows in the list of actions. Here a missing detail is allowed and simply
// means that nobody is blocked.
QCoro::Task<> AbaMembrosDaEquipe::_menuDoMembro(Json membro, QPoint global) {
    QPointer<AbaMembrosDaEquipe> eu(this);
    const ContextoDaContaApi::Captura conta = EquipeApi::contexto().capturar();
    const bool proprio = !conta.idDaConta.isEmpty() && textoDe(membro, "user_id") == conta.idDaConta;
    const Json bloqueados =
        _detalhe->detalhe() ? _detalhe->detalhe()->value("bloqueados", Json::array()) : Json::array();
    SecaoDoMenu secao;
    secao.titulo = textoDe(membro, "nome");
    for (const gestao_equipe::AcaoDoMembro& a :
         gestao_equipe::acoesDe(membro, _detalhe->papel(), bloqueados, proprio)) {
        ItemDoMenu item{textoDoItem(a.rotulo), a.icone, a.valor, a.perigo};
        if (!a.chave.isEmpty()) item.chave = a.chave;
        secao.itens << item;
    }
    auto abrindo = menuComSecoes(this, global, {secao});
    const std::optional<QVariant> escolha = co_await std::move(abrindo);
    // The action is meant for the account that opened the menu; after a switch of account the
    // choice is dropped, even if the tab still exists.
    if (!escolha || !eu || !EquipeApi::contexto().atual(conta)) co_return;
    auto fazendo = _acaoMembro(membro, escolha->toString());
    co_await std::move(fazendo);
}

// Both the role picker and the member menu end here, so their item values must match these keys. A
// value that matches none does nothing. The copy actions use only the member data handed in and
// send no request.
QCoro::Task<> AbaMembrosDaEquipe::_acaoMembro(Json membro, QString valor) {
    QPointer<AbaMembrosDaEquipe> eu(this);
    const QString nome = textoDe(membro, "nome");
    const QString id = textoDe(membro, "user_id");
    if (valor == u"copiar-nome") {
        QGuiApplication::clipboard()->setText(nome);
    } else if (valor == u"copiar-email") {
        QGuiApplication::clipboard()->setText(textoDe(membro, "email"));
    } else if (valor == u"admin" || valor == u"membro") {
        auto fazendo = _detalhe->fazer(
            "PATCH", _base() + u"/membros/"_s + ZuSync::segmento(id), Json{{"papel", json::js(valor)}},
            nome + u' ' + idioma::t(valor == u"admin" ? u"agora é admin."_s : u"agora é membro."_s));
        co_await std::move(fazendo);
    } else if (valor == u"remover") {
        auto perguntando = dialogos_da_gaveta::perguntar(
            this, idioma::t(u"Remover"_s) + u' ' + nome + u'?',
            idioma::t(
                u"A pessoa perde o acesso na hora. O que ela escreveu fica; as conversas de IA dela passam para o dono da equipe."_s),
            {{idioma::t(u"Cancelar"_s), std::nullopt, u"cancelar"_s},
             {idioma::t(u"Remover"_s), QVariant(true), u"equipe-confirmar-remover"_s, false, true}});
        const std::optional<QVariant> sim = co_await std::move(perguntando);
        // Closing the dialog without an answer and pressing "Cancelar" both end here with nothing
        // sent. The tab is tested too, because _base() below reads its members.
        if (!sim || !sim->toBool() || !eu) co_return;
        // Removal also fetches the invitations again, unlike the role change, transfer and block,
        // which only go through fazer.
        auto fazendo =
            _fazerERecarregar("DELETE", _base() + u"/membros/"_s + ZuSync::segmento(id), std::nullopt, {});
        co_await std::move(fazendo);
    } else if (valor == u"transferir") {
        auto perguntando = dialogos_da_gaveta::perguntar(
            this, idioma::t(u"Passar a posse para"_s) + u' ' + nome + u'?',
            idioma::t(u"Essa pessoa vira a dona da equipe e você passa a admin."_s) + u" \""_s +
                idioma::t(u"A equipe paga"_s) + u'"' + idioma::t(u" é desligado."_s),
            {{idioma::t(u"Cancelar"_s), std::nullopt, u"cancelar"_s},
             {idioma::t(u"Passar a posse"_s), QVariant(true), u"equipe-confirmar-posse"_s, true}});
        const std::optional<QVariant> sim = co_await std::move(perguntando);
        if (!sim || !sim->toBool() || !eu) co_return;
        auto fazendo = _detalhe->fazer("POST", _base() + u"/transferir"_s, Json{{"user_id", json::js(id)}});
        co_await std::move(fazendo);
    } else if (valor == u"bloquear" || valor == u"desbloquear") {
        const bool bloquear = valor == u"bloquear";
        // The path has no team segment, unlike the other writes here, so it does not start with
        // _base(). One request serves both directions: "desbloquear" sends false and passes an
        // empty success text.
        auto fazendo =
            _detalhe->fazer("POST", u"/bloqueio"_s, Json{{"user_id", json::js(id)}, {"bloquear", bloquear}},
                            bloquear ? idioma::t(u"Pessoa bloqueada."_s) : QString());
        co_await std::move(fazendo);
    } else if (valor == u"direta") {
        // The callback is optional; calling an empty std::function would throw.
        if (_conversaDireta) _conversaDireta(id);
    }
}

// Builds one row for two kinds of invitation. A link has a fixed title and cannot be sent again;
// any other type is treated as an e-mail invitation, with the address as title and "Reenviar" as
// an extra action.
QWidget* AbaMembrosDaEquipe::_linhaDoConvite(const Json& c) {
    const QString id = textoDe(c, "id");
    const bool link = textoDe(c, "tipo") == u"link";
    auto* linha = new QWidget;
    auto* h = new QHBoxLayout(linha);
    h->setContentsMargins(0, tema::espaco::xs, 0, tema::espaco::xs);
    h->setSpacing(tema::espaco::m);
    QLabel* selo = componentes::iconeFixo(link ? u"link"_s : u"email"_s, cores().primaria, 18);
    selo->setFixedSize(36, 36);
    selo->setAlignment(Qt::AlignCenter);
    // A radius of 18 on a 36 by 36 label makes the background a full circle.
    selo->setStyleSheet(u"background: %1; border-radius: 18px;"_s.arg(
        componentes::comAlfa(cores().primaria, 0.12).name(QColor::HexArgb)));
    h->addWidget(selo);
    auto* v = new QVBoxLayout;
    v->setSpacing(2);
    QLabel* titulo = componentes::textoSimples(link ? idioma::t(u"Link de convite"_s) : textoDe(c, "email"),
                                               14, cores().naSuperficie, true);
    titulo->setObjectName(u"convite-titulo"_s);
    v->addWidget(titulo);
    QLabel* detalhe = componentes::rotulo(gestao_equipe::linhaDoConvite(c), "legenda");
    detalhe->setObjectName(u"convite-linha"_s);
    detalhe->setWordWrap(true);
    v->addWidget(detalhe);
    h->addLayout(v, 1);

    struct Acao {
        QString rotulo, icone, valor;
        bool perigo;
    };
    QList<Acao> acoes;
    if (!link) acoes << Acao{idioma::t(u"Reenviar"_s), u"enviar"_s, u"reenviar"_s, false};
    acoes << Acao{idioma::t(u"Copiar link"_s), u"copiar"_s, u"copiar"_s, false}
          << Acao{idioma::t(u"Cancelar convite"_s), u"fechar"_s, u"cancelar"_s, true};
    SecaoDoMenu secao;
    for (const Acao& a : acoes)
        secao.itens << ItemDoMenu{a.rotulo, a.icone, a.valor, a.perigo};
    const Json convite = c;
    QPointer<AbaMembrosDaEquipe> eu(this);
    // Buttons and menus share this one function, and it tests the tab itself, so its callers need
    // not do so before passing on a choice.
    const auto agir = [eu, convite](const QString& valor) {
        if (eu) assincrono::soltar(eu->_acaoDoConvite(convite, valor), u"[equipe] convite: "_s);
    };
    // Narrower than 600, the actions sit behind "Mais".
    if (window()->width() < 600 && window() != this) {
        QToolButton* mais = componentes::botaoDeIcone(u"mais"_s, idioma::t(u"Mais"_s));
        mais->setObjectName(u"convite-mais-"_s + id);
        QPointer<QToolButton> pm(mais);
        connect(mais, &QToolButton::clicked, this, [pm, secao, agir] {
            if (!pm) return;
            auto escolher = [](auto pm, auto secao, auto agir) -> QCoro::Task<> {
                auto abrindo = menuNoControle(pm, {secao});
                const std::optional<QVariant> v = co_await std::move(abrindo);
                if (v) agir(v->toString());
            };
            assincrono::soltar(escolher(pm, secao, agir), u"[equipe] convite: "_s);
        });
        h->addWidget(mais);
    } else {
        for (const Acao& a : acoes) {
            QToolButton* b = componentes::botaoDeIcone(a.icone, a.rotulo);
            if (a.perigo) b->setIcon(recursos::iconeDaInterface(a.icone, cores().erro));
            b->setObjectName(u"convite-"_s + a.valor + u'-' + id);
            // The loop variable refers to an entry in a local list that is gone when the button is
            // clicked, so the value is copied for the handler.
            const QString valor = a.valor;
            connect(b, &QToolButton::clicked, this, [agir, valor] { agir(valor); });
            h->addWidget(b);
        }
    }
    // The context menu offers the same actions at every width, also where they have their own
    // buttons.
    auto* area = new ComMenuDeContexto(linha, [eu, secao, agir](QPoint global) {
        if (!eu) return;
        auto escolher = [](auto eu, auto secao, auto agir, auto global) -> QCoro::Task<> {
            auto abrindo = menuComSecoes(eu, global, {secao});
            const std::optional<QVariant> v = co_await std::move(abrindo);
            if (v) agir(v->toString());
        };
        assincrono::soltar(escolher(eu, secao, agir, global), u"[equipe] convite: "_s);
    });
    area->setObjectName(u"equipe-convite-pendente-"_s + id);
    return area;
}

// Sending again and cancelling change what the server holds, so both reload the list after
// success. Copying uses the link already in the invitation and needs no request.
QCoro::Task<> AbaMembrosDaEquipe::_acaoDoConvite(Json convite, QString valor) {
    const QString caminho = _base() + u"/convites/"_s + ZuSync::segmento(textoDe(convite, "id"));
    if (valor == u"reenviar") {
        auto fazendo = _fazerERecarregar("POST", caminho + u"/reenviar"_s, std::nullopt,
                                         idioma::t(u"Convite reenviado."_s));
        co_await std::move(fazendo);
    } else if (valor == u"copiar") {
        QGuiApplication::clipboard()->setText(textoDe(convite, "link"));
        _avisar(idioma::t(u"Link copiado."_s));
    } else if (valor == u"cancelar") {
        auto fazendo = _fazerERecarregar("DELETE", caminho, std::nullopt, idioma::t(u"Convite cancelado."_s));
        co_await std::move(fazendo);
    }
}
