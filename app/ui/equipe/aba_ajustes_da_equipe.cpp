/*
 * Shows a team's settings and turns the user's changes into requests. The team's data lives in
 * DetalheDaEquipe; redesenhar rebuilds the whole content from it at construction, when it signals
 * a change and when the theme changes. The rows never store an edit themselves: a tap starts a
 * coroutine that asks for a value where one is needed and sends it through fazer. Coroutines that
 * open a dialog check afterwards that the tab still exists, because it can be closed while they
 * wait. The role in the detail decides which controls are drawn or can be tapped.
 */
#include "ui/equipe/aba_ajustes_da_equipe.h"

#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "equipe/gestao_equipe.h"
#include "sync/zu_sync.h"
#include "ui/base/componentes.h"
#include "ui/base/controles.h"
#include "ui/base/dialogos_da_gaveta.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/equipe/controles_da_gestao.h"
#include "ui/equipe/equipe_page.h"
#include "ui/equipe/foto_da_pessoa.h"
#include "ui/equipe/logo_da_equipe.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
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

// Asked anew at each use, so a rebuild after a theme change gets the new colours.
const tema::Cores& cores() {
    return tema::atual().cores();
}

// The first value is both what escolhaDoSilencio is compared with and what is sent as
// "silenciar_horas". 8 and 168 (7 × 24) are hours, while 0 and -1 are codes for not muted and
// muted without end. The labels are kept untranslated and go through idioma::t where they are
// shown, so this static list does not freeze a language.
const QList<QPair<int, QString>>& escolhasDeSilencio() {
    static const QList<QPair<int, QString>> lista{
        {0, u"Ativas"_s}, {8, u"8 horas"_s}, {168, u"1 semana"_s}, {-1, u"Sempre"_s}};
    return lista;
}

QString rotuloDaPermissao(const QString& valor) {
    if (valor == u"todos") return idioma::t(u"Todos"_s);
    return idioma::t(u"Só admins"_s);
}

} // namespace

// The order matters: redesenhar uses _detalhe and _raiz, so both must exist before it runs. It is
// called once before the load starts, so the tab shows a spinner instead of nothing while the
// detail is on its way.
AbaAjustesDaEquipe::AbaAjustesDaEquipe(ResumoEquipe equipe, EquipeEstado& estado, QWidget* pai)
    : QWidget(pai), _equipe(std::move(equipe)) {
    setObjectName(u"ajustes-"_s + _equipe.id);
    QPointer<AbaAjustesDaEquipe> eu(this);
    _detalhe = new DetalheDaEquipe(
        _equipe.id, estado,
        [eu](QString t) {
            // A notice appears just while the tab is alive and visible; a result that arrives
            // after the user moved elsewhere stays silent.
            if (eu && eu->isVisible()) equipe_page::avisarEquipe(eu, t);
        },
        this);
    connect(_detalhe, &DetalheDaEquipe::mudou, this, &AbaAjustesDaEquipe::redesenhar);
    _raiz = new QVBoxLayout(this);
    _raiz->setContentsMargins(0, 0, 0, 0);
    gestao_equipe_tela::redesenharNoTema(this, [this] { redesenhar(); });
    redesenhar();
    assincrono::soltar(_detalhe->carregarDetalhe(), u"[equipe] ajustes: "_s);
}

// The path that each request of this tab starts from; leaving the team adds "/sair" to it. The id
// goes through ZuSync::segmento before it becomes part of the path.
QString AbaAjustesDaEquipe::_base() const {
    return u"/"_s + ZuSync::segmento(_equipe.id);
}

// Needs a loaded detail, because it dereferences it without a check; redesenhar calls it after its
// own test. Without admin rights the callback stays empty and the row just shows the value. A
// missing or malformed "permissoes" gives an empty value, shown as admins only.
QWidget* AbaAjustesDaEquipe::_permissao(const QString& chave, const QString& titulo, const QString& descricao,
                                        bool admin) {
    const Json d = *_detalhe->detalhe();
    const Json perm = d.value("permissoes", Json::object());
    const QString valor = perm.is_object() ? textoDe(perm, chave.toUtf8().constData()) : QString();
    QPointer<AbaAjustesDaEquipe> eu(this);
    std::function<void()> tocar;
    if (admin) {
        tocar = [eu, chave, valor, titulo]() {
            if (!eu) return;
            // This coroutine captures nothing and takes what it needs as parameters. Parameters
            // are copied into the coroutine's own frame, while captures would live in the closure,
            // which can be destroyed with its row when a redraw happens during the wait.
            auto escolher = [](QPointer<AbaAjustesDaEquipe> eu, QString chave, QString valor,
                               QString titulo) -> QCoro::Task<> {
                // The row is found by its object name instead of being captured, since a redraw
                // replaces it. If it is not there, the choice opens at the tab itself.
                QWidget* onde = eu->findChild<QWidget*>(u"equipe-permissao-"_s + chave);
                auto escolhendo = linha_de_ajuste::escolherAjuste(
                    onde ? onde : eu.data(), valor.isEmpty() ? u"admins"_s : valor,
                    {{u"admins"_s, idioma::t(u"Só admins"_s)}, {u"todos"_s, idioma::t(u"Todos"_s)}}, titulo);
                const std::optional<QString> r = co_await std::move(escolhendo);
                if (!r || !eu) co_return;
                Json corpo{{"permissoes", Json::object()}};
                corpo["permissoes"][chave.toStdString()] = json::js(*r);
                auto fazendo = eu->detalhe().fazer("PATCH", eu->_base(), corpo);
                co_await std::move(fazendo);
            };
            assincrono::soltar(escolher(eu, chave, valor, titulo), u"[equipe] permissao: "_s);
        };
    }
    auto* linha = new LinhaDeAjuste(titulo, rotuloDaPermissao(valor), descricao, std::move(tocar));
    linha->setObjectName(u"equipe-permissao-"_s + chave);
    return linha;
}

// Replaces the content as a whole, so no widget inside it may be kept across calls: code that
// needs a row later looks it up by object name. Until there is a detail it draws the spinner and
// stops, which lets everything below that point dereference the detail.
void AbaAjustesDaEquipe::redesenhar() {
    if (_conteudo) componentes::tirarDaTela(_conteudo);
    if (!_detalhe->detalhe()) {
        _conteudo = new QWidget;
        auto* v = new QVBoxLayout(_conteudo);
        v->addStretch();
        v->addWidget(componentes::girador(28, 3), 0, Qt::AlignCenter);
        v->addStretch();
        _raiz->addWidget(_conteudo);
        _conteudo->show();
        return;
    }
    const Json d = *_detalhe->detalhe();
    const bool admin = _detalhe->admin();
    const bool dono = _detalhe->dono();
    const QString nome = textoDe(d, "nome");
    const QString descricao = textoDe(d, "descricao");
    QPointer<AbaAjustesDaEquipe> eu(this);
    // Starts a task without waiting for it. The click handlers below copy this helper and eu, and
    // test eu before they touch the tab.
    const auto soltar = [eu](QCoro::Task<> t) { assincrono::soltar(std::move(t), u"[equipe] ajustes: "_s); };

    // centroDaGestao sets this pointer through its reference parameter, so it can be used from the
    // next statement on. The cards appear in the order they are added to it.
    QVBoxLayout* coluna = nullptr;
    _conteudo = centroDaGestao(coluna, aoPuxarCarrega(_detalhe, &DetalheDaEquipe::carregarDetalhe));

    // Identity.
    auto* identidade =
        new CartaoDeSecao(u"conta"_s, idioma::t(u"Identidade da equipe"_s),
                          admin ? idioma::t(u"Logo, nome, descrição e cor aparecem para todos da equipe."_s)
                                : idioma::t(u"Só o dono ou um admin muda a identidade."_s));
    identidade->setObjectName(u"equipe-cartao-identidade"_s);
    auto* cabeca = new QHBoxLayout;
    cabeca->setSpacing(tema::espaco::m);
    const QString cor = textoDe(d, "cor");
    const QString foto = textoDe(d, "foto");
    {
        auto* quadro = new QWidget;
        quadro->setFixedSize(84, 84);
        auto* logo = new LogoDaEquipe({_equipe.id, nome, foto, cor, {}, 76}, quadro);
        logo->setObjectName(u"equipe-logo-ajustes"_s);
        if (admin) {
            auto* camera = componentes::botaoDeIcone(u"camera"_s, idioma::t(u"Trocar logo"_s), quadro);
            camera->setObjectName(u"equipe-trocar-logo"_s);
            camera->setFixedSize(30, 30);
            // The frame has no layout, so the button is placed by hand: 54 + 30 = 84 puts it flush
            // with the frame's lower right corner, over the logo's edge.
            camera->move(54, 54);
            camera->setStyleSheet(
                u"QToolButton { background: %1; border: 2px solid %2; border-radius: 15px; }"_s.arg(
                    cores().containerMaisAlto.name(), cores().superficie.name()));
            connect(camera, &QToolButton::clicked, this, [eu, soltar] {
                if (eu) soltar(eu->_trocarLogo());
            });
        }
        cabeca->addWidget(quadro, 0, Qt::AlignTop);
    }
    auto* textos = new QVBoxLayout;
    QLabel* n = componentes::textoSimples(nome, 18, cores().naSuperficie, true);
    n->setObjectName(u"equipe-nome"_s);
    textos->addWidget(n);
    QLabel* desc = descricao.isEmpty() ? componentes::rotulo(idioma::t(u"Sem descrição"_s), "legenda")
                                       : componentes::rotulo(descricao, "secundario");
    desc->setObjectName(u"equipe-descricao"_s);
    desc->setWordWrap(true);
    textos->addWidget(desc);
    // Offered just when there is a logo to remove; with an empty "foto" the button is not built.
    if (admin && !foto.isEmpty()) {
        auto* tirar = componentes::botao(idioma::t(u"Tirar logo"_s), "texto");
        tirar->setObjectName(u"equipe-tirar-logo"_s);
        connect(tirar, &QPushButton::clicked, this, [eu, soltar] {
            if (eu) soltar(eu->_tirarLogo());
        });
        textos->addWidget(tirar, 0, Qt::AlignLeft);
    }
    textos->addStretch();
    cabeca->addLayout(textos, 1);
    identidade->corpo()->addLayout(cabeca);
    if (admin) {
        auto* lNome = new LinhaDeAjuste(idioma::t(u"Nome"_s), nome, {}, [eu, soltar] {
            if (eu) soltar(eu->_renomear());
        });
        lNome->setObjectName(u"equipe-ajuste-nome"_s);
        identidade->corpo()->addWidget(lNome);
        QString curta = descricao.isEmpty() ? idioma::t(u"Adicionar descrição"_s) : descricao;
        // A text of 90 characters stays whole; one of 91 is cut to 88 plus the ellipsis, 89 in
        // all. The cut is for this row alone: the label above and the edit dialog use the full
        // description.
        if (curta.size() > 90) curta = curta.left(88) + u'…';
        auto* lDesc = new LinhaDeAjuste(idioma::t(u"Descrição"_s), curta, {}, [eu, soltar] {
            if (eu) soltar(eu->_descrever());
        });
        lDesc->setObjectName(u"equipe-ajuste-descricao"_s);
        identidade->corpo()->addWidget(lDesc);
        identidade->corpo()->addWidget(componentes::rotulo(idioma::t(u"Cor"_s), "legenda"));
        identidade->corpo()->addWidget(new SeletorDeCorDaEquipe(cor, _equipe.id, [eu, soltar](QString v) {
            if (eu)
                soltar([](QPointer<AbaAjustesDaEquipe> a, QString v) -> QCoro::Task<> {
                    // A QCoro task starts running at once, so the check of eu made just before
                    // still holds here. Nothing of the tab is used after the wait.
                    auto f = a->detalhe().fazer("PATCH", a->_base(), Json{{"cor", json::js(v)}});
                    co_await std::move(f);
                }(eu, v));
        }));
    }
    coluna->addWidget(identidade);

    // Payments and the AI's contact.
    auto* paga = new CartaoDeSecao(
        u"tabela"_s, idioma::t(u"Quem paga e quem responde"_s),
        dono ? QString() : idioma::t(u"Só o dono da equipe muda quem paga e quem responde."_s));
    paga->setObjectName(u"equipe-cartao-pagamento"_s);
    {
        auto* linha = new QHBoxLayout;
        auto* textosPaga = new QVBoxLayout;
        textosPaga->addWidget(
            componentes::textoSimples(idioma::t(u"A equipe paga"_s), 14, cores().naSuperficie, true));
        QLabel* explicacao = componentes::rotulo(
            idioma::t(
                u"Cada pedido usa o limite de quem mandou. Ligado, quem ficar sem limite usa o seu, até o teto por pessoa no mês."_s),
            "legenda");
        explicacao->setWordWrap(true);
        textosPaga->addWidget(explicacao);
        linha->addLayout(textosPaga, 1);
        auto* chave = new Interruptor;
        chave->setObjectName(u"equipe-paga"_s);
        // Just a JSON true switches it on; a missing key counts as off.
        const bool ligada = d.value("equipe_paga", Json(false)) == true;
        chave->setChecked(ligada);
        chave->setEnabled(dono);
        // The handler sends the opposite of the state that was drawn, not the state of the button,
        // which the tap has already flipped. Putting the old state back does not start the handler
        // again, because setChecked emits toggled but not clicked. If the request changes nothing,
        // the switch still shows the stored value.
        connect(chave, &QAbstractButton::clicked, this, [eu, soltar, ligada, chave] {
            // The switch follows the refreshed detail, not the tap.
            chave->setChecked(ligada);
            if (eu)
                soltar([](QPointer<AbaAjustesDaEquipe> a, bool v) -> QCoro::Task<> {
                    auto f = a->detalhe().fazer("PATCH", a->_base(), Json{{"equipe_paga", v}});
                    co_await std::move(f);
                }(eu, !ligada));
        });
        linha->addWidget(chave, 0, Qt::AlignTop);
        paga->corpo()->addLayout(linha);
        // The monthly cap has a row just while the team pays. Zero or less reads as no cap, and
        // someone who is not the owner gets an empty callback, as in the next row.
        if (ligada) {
            const qint64 teto = inteiroDe(d, "teto_membro_tokens");
            auto* lTeto = new LinhaDeAjuste(idioma::t(u"Teto por pessoa no mês (tokens)"_s),
                                            teto <= 0 ? idioma::t(u"Sem teto"_s) : QString::number(teto), {},
                                            dono ? std::function<void()>([eu, soltar] {
                                                if (eu) soltar(eu->_teto());
                                            })
                                                 : std::function<void()>());
            lTeto->setObjectName(u"equipe-teto"_s);
            paga->corpo()->addWidget(lTeto);
        }
        const QString ponte = textoDe(d, "ponte_user_id");
        QString nomeDaPonte = idioma::t(u"Escolher pessoa"_s);
        // The loop turns the stored id into a name. With no id, or one that matches no member, the
        // row keeps inviting the owner to choose a person.
        for (const Json& m : _detalhe->membros())
            if (!ponte.isEmpty() && textoDe(m, "user_id") == ponte) {
                nomeDaPonte = textoDe(m, "nome");
                break;
            }
        auto* lPonte = new LinhaDeAjuste(
            idioma::t(u"Quem a IA consulta quando não sabe"_s), nomeDaPonte,
            idioma::t(
                u"A IA pergunta a essa pessoa numa conversa direta e guarda a resposta na memória da equipe."_s),
            dono ? std::function<void()>([eu, soltar] {
                if (eu) soltar(eu->_escolher(eu->findChild<QWidget*>(u"equipe-ponte"_s), u"ponte"_s));
            })
                 : std::function<void()>());
        lPonte->setObjectName(u"equipe-ponte"_s);
        paga->corpo()->addWidget(lPonte);
    }
    coluna->addWidget(paga);

    // Permissions.
    auto* permissoes =
        new CartaoDeSecao(u"escudo"_s, idioma::t(u"Permissões"_s),
                          admin ? idioma::t(u"O que os membros podem fazer. Dono e admins sempre podem."_s)
                                : idioma::t(u"O que os membros podem fazer nesta equipe."_s));
    permissoes->setObjectName(u"equipe-cartao-permissoes"_s);
    // The key is the field name in "permissoes" and also the end of the row's object name, so a
    // change to it affects both. The texts are translated in the loop below.
    const struct {
        const char16_t* chave;
        const char16_t* titulo;
        const char16_t* descricao;
    } linhas[] = {
        {u"cria_canal", u"Criar canal", u"Canais são abertos para a equipe toda."},
        {u"cria_grupo", u"Criar grupo", u"Grupos juntam só algumas pessoas."},
        {u"compartilha", u"Compartilhar conversa de IA",
         u"Levar um chat para a equipe ou criar uma conversa de IA dela."},
    };
    bool primeira = true;
    for (const auto& l : linhas) {
        // Dividers go between rows, not above the first: three rows get two.
        if (!primeira) permissoes->corpo()->addWidget(componentes::divisor());
        primeira = false;
        permissoes->corpo()->addWidget(_permissao(QString::fromUtf16(l.chave),
                                                  idioma::t(QString::fromUtf16(l.titulo)),
                                                  idioma::t(QString::fromUtf16(l.descricao)), admin));
    }
    coluna->addWidget(permissoes);

    // Notifications.
    auto* avisos = new CartaoDeSecao(
        u"sino"_s, idioma::t(u"Notificações"_s),
        idioma::t(
            u"Vale só para você. Conversas diretas continuam avisando mesmo com a equipe silenciada."_s));
    avisos->setObjectName(u"equipe-cartao-notificacoes"_s);
    {
        const int escolha = gestao_equipe::escolhaDoSilencio(d);
        QString rotulo;
        // A choice outside the list leaves the label empty.
        for (const auto& [horas, r] : escolhasDeSilencio())
            if (horas == escolha) rotulo = idioma::t(r);
        // Any member can tap this row, unlike the ones above, because the setting belongs to the
        // person and not to the team.
        auto* lAvisos = new LinhaDeAjuste(idioma::t(u"Notificações"_s), rotulo, {}, [eu, soltar] {
            if (eu)
                soltar(
                    eu->_escolher(eu->findChild<QWidget*>(u"equipe-ajuste-notificacoes"_s), u"silencio"_s));
        });
        lAvisos->setObjectName(u"equipe-ajuste-notificacoes"_s);
        avisos->corpo()->addWidget(lAvisos);
        const qint64 ate = inteiroDe(d, "silenciada_ate");
        // The end date needs both the mute and an end above 0, so a mute that carries no end shows
        // no date.
        if (d.value("silenciada", Json(false)) == true && ate > 0) {
            QLabel* ateQuando = componentes::rotulo(
                idioma::t(u"Silenciada até"_s) + u' ' + gestao_equipe::dataCurta(ate), "legenda");
            ateQuando->setObjectName(u"equipe-silenciada-ate"_s);
            avisos->corpo()->addWidget(ateQuando);
        }
    }
    coluna->addWidget(avisos);

    // The danger zone.
    auto* perigo = new CartaoDeSecao(u"aviso"_s, idioma::t(u"Zona de perigo"_s),
                                     idioma::t(u"Ações que não dá para desfazer pelo app."_s), true);
    perigo->setObjectName(u"equipe-cartao-perigo"_s);
    // This changes the hint alone. The button stays active for an owner with other members, and
    // _sair then explains what to do first.
    const bool donoComOutros = dono && _detalhe->membros().size() > 1;
    auto* sair = new QPushButton(idioma::t(u"Sair da equipe"_s));
    sair->setObjectName(u"equipe-sair"_s);
    sair->setFlat(true);
    sair->setStyleSheet(
        u"QPushButton { color: %1; font-weight: 600; text-align: left; padding: 4px 0; }"_s.arg(
            cores().erro.name()));
    connect(sair, &QPushButton::clicked, this, [eu, soltar] {
        if (eu) soltar(eu->_sair());
    });
    perigo->corpo()->addWidget(sair);
    perigo->corpo()->addWidget(
        componentes::rotulo(donoComOutros ? idioma::t(u"Antes, passe a posse para outra pessoa."_s)
                                          : idioma::t(u"Você deixa de ver as conversas da equipe."_s),
                            "legenda"));
    if (dono) {
        perigo->corpo()->addWidget(componentes::divisor());
        auto* apagar = new QPushButton(idioma::t(u"Apagar equipe"_s));
        apagar->setObjectName(u"equipe-apagar"_s);
        apagar->setFlat(true);
        apagar->setStyleSheet(sair->styleSheet());
        connect(apagar, &QPushButton::clicked, this, [eu, soltar] {
            if (eu) soltar(eu->_apagar());
        });
        perigo->corpo()->addWidget(apagar);
        perigo->corpo()->addWidget(
            componentes::rotulo(idioma::t(u"Apaga tudo da equipe, para todas as pessoas."_s), "legenda"));
    }
    coluna->addWidget(perigo);
    // The stretch takes the spare height, so the cards stay at the top.
    coluna->addStretch();
    _raiz->addWidget(_conteudo);
    _conteudo->show();
}

// The pattern the other edits follow: fill the request for a dialog from the detail, wait for the
// answer, then send it. The object can be destroyed during the wait, so eu has to be tested before
// any member is used again.
QCoro::Task<> AbaAjustesDaEquipe::_renomear() {
    QPointer<AbaAjustesDaEquipe> eu(this);
    dialogos_da_gaveta::PedidoDeTexto pedido;
    pedido.titulo = idioma::t(u"Nome da equipe"_s);
    pedido.rotulo = idioma::t(u"Nome"_s);
    pedido.inicial = _detalhe->detalhe() ? textoDe(*_detalhe->detalhe(), "nome") : QString();
    pedido.rotuloOk = idioma::t(u"Salvar"_s);
    pedido.limite = 60;
    auto pedindo = dialogos_da_gaveta::pedirTexto(this, pedido);
    const std::optional<QString> r = co_await std::move(pedindo);
    // No answer means the dialog was dismissed. A name shorter than 2 characters after trimming is
    // dropped without a message: " A " sends nothing, "AB" is sent.
    if (!r || !eu || r->trimmed().size() < 2) co_return;
    auto fazendo = _detalhe->fazer("PATCH", _base(), Json{{"nome", json::js(r->trimmed())}});
    co_await std::move(fazendo);
}

QCoro::Task<> AbaAjustesDaEquipe::_descrever() {
    QPointer<AbaAjustesDaEquipe> eu(this);
    dialogos_da_gaveta::PedidoDeTexto pedido;
    pedido.titulo = idioma::t(u"Descrição"_s);
    pedido.rotulo = idioma::t(u"Do que a equipe cuida"_s);
    pedido.inicial = _detalhe->detalhe() ? textoDe(*_detalhe->detalhe(), "descricao") : QString();
    pedido.rotuloOk = idioma::t(u"Salvar"_s);
    auto pedindo = dialogos_da_gaveta::pedirTexto(this, pedido);
    const std::optional<QString> r = co_await std::move(pedindo);
    // Unlike the name, an empty text is accepted here and sent, which is how a description is
    // cleared.
    if (!r || !eu) co_return;
    auto fazendo = _detalhe->fazer("PATCH", _base(), Json{{"descricao", json::js(r->trimmed())}});
    co_await std::move(fazendo);
}

QCoro::Task<> AbaAjustesDaEquipe::_teto() {
    QPointer<AbaAjustesDaEquipe> eu(this);
    dialogos_da_gaveta::PedidoDeTexto pedido;
    pedido.titulo = idioma::t(u"Teto por pessoa no mês (tokens)"_s);
    // The field opens with the stored number, or 0 if there is no detail. What is typed goes
    // through tetoDigitado before it is sent.
    pedido.inicial =
        QString::number(_detalhe->detalhe() ? inteiroDe(*_detalhe->detalhe(), "teto_membro_tokens") : 0);
    pedido.nota = idioma::t(u"0 = sem teto"_s);
    pedido.rotuloOk = idioma::t(u"Salvar"_s);
    auto pedindo = dialogos_da_gaveta::pedirTexto(this, pedido);
    const std::optional<QString> r = co_await std::move(pedindo);
    if (!r || !eu) co_return;
    auto fazendo =
        _detalhe->fazer("PATCH", _base(), Json{{"teto_membro_tokens", gestao_equipe::tetoDigitado(*r)}});
    co_await std::move(fazendo);
}

// One chooser for two settings: "silencio" offers the mute times, and any other value of qual
// offers the members. linha is the row to open at and may be null; it is used before the wait
// only, since a redraw could delete it later.
QCoro::Task<> AbaAjustesDaEquipe::_escolher(QWidget* linha, QString qual) {
    QPointer<AbaAjustesDaEquipe> eu(this);
    if (!_detalhe->detalhe()) co_return;
    const Json d = *_detalhe->detalhe();
    QList<QPair<QString, QString>> opcoes;
    QString atual, titulo;
    if (qual == u"silencio") {
        titulo = idioma::t(u"Notificações"_s);
        atual = QString::number(gestao_equipe::escolhaDoSilencio(d));
        for (const auto& [horas, rotulo] : escolhasDeSilencio())
            opcoes << qMakePair(QString::number(horas), idioma::t(rotulo));
    } else {
        titulo = idioma::t(u"Quem a IA consulta quando não sabe"_s);
        atual = textoDe(d, "ponte_user_id");
        // A person listed twice is offered once, under the first name found.
        QStringList vistos;
        for (const Json& m : _detalhe->membros()) {
            const QString id = textoDe(m, "user_id");
            if (vistos.contains(id)) continue;
            vistos << id;
            opcoes << qMakePair(id, textoDe(m, "nome"));
        }
    }
    auto escolhendo = linha_de_ajuste::escolherAjuste(linha ? linha : this, atual, opcoes, titulo);
    const std::optional<QString> r = co_await std::move(escolhendo);
    if (!r || !eu) co_return;
    // The chooser works with text, so the hours were turned into strings above and are turned back
    // here: "168" becomes 168 and "-1" becomes -1.
    const Json corpo =
        qual == u"silencio" ? Json{{"silenciar_horas", r->toInt()}} : Json{{"ponte_user_id", json::js(*r)}};
    auto fazendo = _detalhe->fazer("PATCH", _base(), corpo);
    co_await std::move(fazendo);
}

QCoro::Task<> AbaAjustesDaEquipe::_sair() {
    QPointer<AbaAjustesDaEquipe> eu(this);
    const bool dono = _detalhe->dono();
    // An owner who is not alone gets an explanation and nothing is sent. An owner alone goes on,
    // with a question that says leaving deletes the team.
    if (dono && _detalhe->membros().size() > 1) {
        auto explicando = dialogos_da_gaveta::perguntar(
            this, idioma::t(u"Passe a posse antes de sair"_s),
            idioma::t(
                u"Você é o dono. Em Membros, escolha alguém e use \"Passar a posse\"; depois você pode sair."_s),
            {{idioma::t(u"Entendi"_s), std::nullopt, u"entendi"_s, true}});
        co_await std::move(explicando);
        co_return;
    }
    auto perguntando = dialogos_da_gaveta::perguntar(
        this, idioma::t(u"Sair desta equipe?"_s),
        dono
            ? idioma::t(u"Você é a única pessoa: sair apaga a equipe."_s)
            : idioma::t(
                  u"Você deixa de ver as conversas da equipe. O que você escreveu continua para quem ficou."_s),
        {{idioma::t(u"Cancelar"_s), std::nullopt, u"cancelar"_s},
         {idioma::t(u"Sair da equipe"_s), QVariant(true), u"equipe-confirmar-sair"_s, false, true}});
    const std::optional<QVariant> sim = co_await std::move(perguntando);
    // Dismissing the question, choosing to cancel and losing the tab during the wait all end here
    // without a request.
    if (!sim || !sim->toBool() || !eu) co_return;
    // The server no longer answers the detail to someone who left: it is not read again.
    auto fazendo = _detalhe->fazer("POST", _base() + u"/sair"_s, std::nullopt, {}, false);
    co_await std::move(fazendo);
}

// Asks the owner to type the team's name before the request goes out. The name is copied before
// the panel opens, so the text shown and the later comparisons use the same value even if the
// detail changes meanwhile.
QCoro::Task<> AbaAjustesDaEquipe::_apagar() {
    QPointer<AbaAjustesDaEquipe> eu(this);
    if (!_detalhe->dono() || !_detalhe->detalhe()) co_return;
    const QString nome = textoDe(*_detalhe->detalhe(), "nome");
    std::function<QWidget*(largura::Painel&)> construir = [nome](largura::Painel& painel) {
        auto* caixa = new QWidget;
        caixa->setObjectName(u"equipe-apagar-dialogo"_s);
        auto* coluna = new QVBoxLayout(caixa);
        coluna->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::g);
        coluna->setSpacing(tema::espaco::m);
        coluna->addWidget(componentes::iconeFixo(u"aviso"_s, cores().erro, 28), 0, Qt::AlignHCenter);
        QLabel* titulo = componentes::rotulo(idioma::t(u"Apagar a equipe para todos?"_s), "tituloDeDialogo");
        titulo->setAlignment(Qt::AlignHCenter);
        coluna->addWidget(titulo);
        QLabel* texto = componentes::rotulo(
            idioma::t(
                u"Canais, grupos, conversas diretas, conversas de IA, tarefas e a memória da equipe são apagados de vez, para todas as pessoas. Não dá para desfazer."_s),
            "secundario");
        texto->setWordWrap(true);
        coluna->addWidget(texto);
        QLabel* pedir = componentes::textoSimples(idioma::t(u"Para confirmar, digite o nome da equipe"_s) +
                                                      u": "_s + nome,
                                                  14, cores().naSuperficie, true);
        pedir->setWordWrap(true);
        coluna->addWidget(pedir);
        auto* campo = new QLineEdit;
        campo->setObjectName(u"equipe-apagar-confirmar-nome"_s);
        coluna->addWidget(campo);
        auto* linha = new QHBoxLayout;
        linha->addStretch();
        // The buttons hold the panel through a guarded pointer, so a click that comes after it is
        // gone does nothing.
        QPointer<largura::Painel> p(&painel);
        auto* cancelar = componentes::botao(idioma::t(u"Cancelar"_s));
        cancelar->setObjectName(u"cancelar"_s);
        QObject::connect(cancelar, &QPushButton::clicked, cancelar, [p] {
            if (p) p->fechar(QVariant(false));
        });
        auto* apagar = componentes::botao(idioma::t(u"Apagar equipe"_s), "perigo");
        apagar->setObjectName(u"equipe-apagar-de-vez"_s);
        apagar->setEnabled(false);
        // The button follows the field at each change: it is enabled while nomeConfirmaApagar
        // accepts the text and disabled again when an edit breaks the match. The click handler
        // makes the same test once more before it closes the panel with true.
        QObject::connect(campo, &QLineEdit::textChanged, apagar, [apagar, nome](const QString& t) {
            apagar->setEnabled(gestao_equipe::nomeConfirmaApagar(t, nome));
        });
        QObject::connect(apagar, &QPushButton::clicked, apagar, [p, campo, nome] {
            if (p && gestao_equipe::nomeConfirmaApagar(campo->text(), nome)) p->fechar(QVariant(true));
        });
        linha->addWidget(cancelar);
        linha->addWidget(apagar);
        coluna->addLayout(linha);
        // At this point the box has not yet been returned to the panel, so the focus is asked for
        // in the next turn of the event loop. With campo as the context, the call is dropped if
        // the field is deleted first.
        QTimer::singleShot(0, campo, [campo] { campo->setFocus(); });
        return caixa;
    };
    largura::OpcoesDoPainel opcoes;
    opcoes.largura = 448;
    auto abrindo = largura::abrirPainel(this, std::move(construir), opcoes);
    const std::optional<QVariant> sim = co_await std::move(abrindo);
    // Cancelling closes the panel with false, which is a value and not an absent one, so both have
    // to be tested.
    if (!sim || !sim->toBool() || !eu) co_return;
    // The last argument is false as in _sair: the detail is not read again after the team is
    // deleted.
    auto fazendo = _detalhe->fazer("DELETE", _base(), std::nullopt, {}, false);
    co_await std::move(fazendo);
}

QCoro::Task<> AbaAjustesDaEquipe::_trocarLogo() {
    QPointer<AbaAjustesDaEquipe> eu(this);
    auto escolhendo = logo_da_equipe::escolherLogoDaEquipe(this);
    const std::optional<QByteArray> png = co_await std::move(escolhendo);
    // No image chosen, or the tab gone, sends nothing. Otherwise the PNG is put into its sending
    // form by logoParaEnviar, and the success text is handed to fazer with the request.
    if (!png || !eu) co_return;
    auto fazendo = _detalhe->fazer("PATCH", _base(), Json{{"foto", logo_da_equipe::logoParaEnviar(*png)}},
                                   idioma::t(u"Logo atualizada."_s));
    co_await std::move(fazendo);
}

// Runs without a question. A JSON null in "foto" stands for no logo. No guard is needed, because
// nothing of the tab is used after the wait.
QCoro::Task<> AbaAjustesDaEquipe::_tirarLogo() {
    auto fazendo = _detalhe->fazer("PATCH", _base(), Json{{"foto", nullptr}});
    co_await std::move(fazendo);
}
