/*
 * Shows a person's inboxes as cards and, for one inbox, the people who may see or answer it, and
 * carries out the changes made there. mostrarContasEEquipe opens a panel with ContasEEquipe, whose
 * cards open PessoasDaCaixa in a panel of its own. Both widgets throw their content away and draw
 * it anew from the current state instead of patching it. The actions are coroutines that check the
 * session, ask the person, check again, send the request through pedirDaCaixa, then reload and
 * redraw. Two things bind these steps: the session captured at the start, and a shared _vivo flag
 * that tells a resumed coroutine whether its widget still exists.
 */
#include "ui/mensagens/equipe_da_caixa.h"

#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/texto/idioma.h"
#include "mensagens/banco/banco_mensagens.h"
#include "mensagens/mensageiros.h"
#include "mensagens/mensagens_estado.h"
#include "mensagens/registros_mensagens.h"
#include "mensagens/visual_mensagens.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/dialogos_da_gaveta.h"
#include "ui/base/esvaziar.h"
#include "ui/base/largura.h"
#include "ui/base/menu_com_secoes.h"
#include "ui/base/tema.h"
#include "ui/mensagens/atendimento_vistas.h"
#include "ui/mensagens/aviso_mensagens.h"
#include "ui/mensagens/canais_bot.h"
#include "ui/mensagens/chat_site_acoes.h"
#include "ui/mensagens/conectar_meta.h"
#include "ui/mensagens/linha_da_caixa.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using registros_mensagens::textoDe;

namespace equipe_da_caixa {

namespace {

// Limit handed to the built-in rename dialog; a caller that brings its own pedirNome does not go
// through it.
constexpr int kMaiorNome = 60;

// The name written in the account's record wins; without one, the name comes from the messenger
// registered for the channel.
QString nomeDoCanal(const ContaMensageiro& caixa) {
    const QString nome = textoDe(caixa.mapa, "canal_nome");
    return nome.isEmpty() ? Mensageiros::de(caixa.canal())->nome() : nome;
}

// Qt reads a single & in a button's text as the mark of a keyboard shortcut and does not draw it.
// Doubled, "R&D" becomes "R&&D" and is shown as "R&D" again.
QString escaparE(QString texto) {
    return texto.replace(u'&', u"&&"_s);
}

// The round mark of a channel: its icon on its colour.
QLabel* seloDoCanal(const ContaMensageiro& caixa) {
    const auto mensageiro = Mensageiros::de(caixa.canal());
    const QColor cor = QColor::fromRgb(mensageiro->cor());
    auto* selo = new QLabel;
    selo->setFixedSize(36, 36);
    selo->setAlignment(Qt::AlignCenter);
    selo->setPixmap(
        recursos::iconeDaInterface(linha_da_caixa::iconeDoCanal(mensageiro->icone()), cor).pixmap(20, 20));
    // The radius is half of the fixed 36 pixels, which makes the square a circle. HexArgb is
    // needed because the default colour name leaves the alpha out, and the background would come
    // out solid.
    selo->setStyleSheet(u"QLabel { background: %1; border-radius: 18px; }"_s.arg(
        componentes::comAlfa(cor, 0.14).name(QColor::HexArgb)));
    return selo;
}

// The style is bound to the object name because QLabel is itself a QFrame: a bare QFrame selector
// would also draw a border and background around each label inside the card.
QFrame* cartao() {
    const tema::Cores& c = tema::atual().cores();
    auto* f = new QFrame;
    f->setObjectName(u"mensagens-conta-cartao"_s);
    f->setStyleSheet(
        u"QFrame#mensagens-conta-cartao { background: %1; border: 1px solid %2; border-radius: 12px; }"_s.arg(
            c.superficie.name(), c.cartaoBorda.name()));
    return f;
}

} // namespace

// Returns the Portuguese key, not the translated text, so callers pass it through idioma::t. A
// role that is not recognised, an empty one included, reads as the least one, "Só vê".
QString rotuloDoPapel(const QString& papel) {
    if (papel == u"dono") return u"Dona da caixa"_s;
    if (papel == u"administrar") return u"Administra"_s;
    if (papel == u"responder") return u"Vê e responde"_s;
    return u"Só vê"_s;
}

// The owner counts as an administrator here. Code that must tell the two apart compares with
// "dono" itself, as menuDoPapel does.
bool administra(const QString& papel) {
    return papel == u"dono" || papel == u"administrar";
}

// A count of 0 or 1 means nobody else is in the inbox, so the button invites sharing; 2 gives "2
// pessoas". The number goes in after the translation, so each translation has to keep the {n}
// mark.
QString textoDasPessoas(const ContaMensageiro& caixa) {
    const qint64 n = registros_mensagens::truncado(caixa.mapa, "pessoas");
    if (n < 2) return idioma::t(u"Compartilhar com a equipe"_s);
    return idioma::t(u"{n} pessoas"_s).replace(u"{n}"_s, QString::number(n));
}

// Joins the parts that exist with a middle dot. A record with canal_nome "Messenger", pista "1234"
// and role "responder" gives "Messenger · •••• 1234 · Vê e responde", followed by "de" and the
// owner's name when the record has an owner. Without canal_nome the raw channel identifier takes
// its place.
QString detalhesDaCaixa(const ContaMensageiro& caixa) {
    QStringList partes;
    const QString canalNome = textoDe(caixa.mapa, "canal_nome");
    partes << (canalNome.isEmpty() ? caixa.canal() : canalNome);
    const QString pista = textoDe(caixa.mapa, "pista");
    if (!pista.isEmpty()) partes << u"•••• "_s + pista;
    partes << idioma::t(rotuloDoPapel(caixa.papel()));
    // The record must be an object before a field is looked up in it, and the owner's entry may be
    // absent or of another type. Someone looking at their own inbox is not told whose it is.
    const Json* dono = caixa.mapa.is_object() ? json::campo(caixa.mapa, "dono") : nullptr;
    if (caixa.papel() != u"dono" && dono && dono->is_object())
        partes << idioma::t(u"de"_s) + u' ' + textoDe(*dono, "nome");
    return partes.join(u" · "_s);
}

// The one rule for what a person may do to another, as pairs of role value and untranslated label.
// It decides whether a row gets a menu, what the menu holds, and whether dar and tirar go ahead.
// For a person with role "responder", an administrator gets "ver", "responder" and "remover",
// while the owner also gets "administrar". The list is empty for those who do not administer and
// for the owner's row, and whenever it is not empty it contains "remover".
QList<std::pair<QString, QString>> menuDoPapel(const QString& meuPapel, const QString& papelDaPessoa) {
    if (!administra(meuPapel) || papelDaPessoa == u"dono") return {};
    QList<std::pair<QString, QString>> r{{u"ver"_s, u"Só vê"_s}, {u"responder"_s, u"Vê e responde"_s}};
    if (meuPapel == u"dono") r.append({u"administrar"_s, u"Administra"_s});
    r.append({u"remover"_s, u"Tirar da caixa"_s});
    return r;
}

// Sends one request about an inbox, to "/conta/", the encoded inbox id and then sufixo. The suffix
// is appended as it is, so callers encode the ids they put in it; an empty one addresses the inbox
// itself, as renaming does. The parameters are taken by value because the coroutine can be
// suspended long after the caller's temporaries are gone.
QCoro::Task<Json> pedirDaCaixa(MensagensEstado* estado, ContaMensageiro caixa, SessaoDeMensagens sessao,
                               QString metodo, QString sufixo, std::optional<Json> corpo) {
    sessao.conferir();
    std::optional<MensagensApi::Consulta> query;
    // Inboxes of this kind need the device's id and the bridge mark with each request. A GET
    // carries them in the query, the other methods in the body.
    if (envio_chatwoot::caixaSiteChatwoot(caixa)) {
        const QString aparelho = estado ? estado->aparelho() : QString();
        // Stops before anything is sent when the device has no id. The callers catch this like a
        // failed request and show its text.
        if (aparelho.isEmpty()) throw ErroDeEstado(idioma::t(u"Não foi possível salvar"_s));
        if (metodo == u"GET") {
            query = MensagensApi::Consulta{{u"aparelho"_s, aparelho}, {u"bridge_chatwoot_v1"_s, u"1"_s}};
        } else {
            // A missing body, or one that is not an object, is replaced by an empty object. A
            // DELETE called without a body therefore still goes out with these two fields.
            Json c = corpo && corpo->is_object() ? *corpo : Json::object();
            c["aparelho"] = json::js(aparelho);
            c["bridge_chatwoot_v1"] = true;
            corpo = std::move(c);
        }
    }
    co_return co_await MensagensApi::pedir(sessao, metodo,
                                           u"/conta/"_s + MensagensApi::segmento(caixa.id) + sufixo,
                                           std::move(corpo), std::move(query), MensagensApi::kPrazoPadraoMs);
}

// The content shown in place of a sheet whose session has ended. PessoasDaCaixa also uses it when
// its inbox can no longer be found. The caller owns the widget until it is put in a layout or
// panel.
QWidget* sessaoEncerrada() {
    auto* w = new QWidget;
    w->setObjectName(u"mensagens-sessao-encerrada"_s);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(16, 16, 16, 16);
    QLabel* l = componentes::textoSimples(idioma::t(u"Entre na sua conta Lumora para usar Mensagens."_s),
                                          tema::Papel::corpo, tema::atual().cores().naSuperficieVariante);
    l->setWordWrap(true);
    v->addWidget(l);
    return w;
}

// The same message with a button that closes the panel. The object name matters: seguirASessao
// reads it to know that a dialog has already been replaced.
QWidget* dialogoEncerrado(largura::Painel& painel) {
    auto* w = new QWidget;
    w->setObjectName(u"mensagens-dialogo-encerrado"_s);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 12);
    v->addWidget(sessaoEncerrada());
    auto* linha = new QHBoxLayout;
    linha->setContentsMargins(16, 0, 16, 0);
    linha->addStretch(1);
    QPushButton* fechar = componentes::botao(idioma::t(u"Fechar"_s));
    fechar->setObjectName(u"mensagens-dialogo-fechar"_s);
    // The button may be clicked after the panel began to go away, so the reference is not kept. A
    // QPointer turns null when the panel is destroyed.
    QPointer<largura::Painel> p(&painel);
    QObject::connect(fechar, &QPushButton::clicked, fechar, [p] {
        if (p) p->fechar();
    });
    linha->addWidget(fechar);
    v->addLayout(linha);
    return w;
}

// Makes an open dialog give way when the session ends. The caller notes the panel that is open,
// starts the dialog's task without awaiting it, and then calls this: a QCoro task runs at once up
// to its first suspension, so a panel other than the noted one is the dialog's own. Calling it
// only after awaiting the dialog would be too late, as the answer would already be in.
void seguirASessao(largura::Painel* antes, QWidget* contexto, MensagensEstado* estado,
                   SessaoDeMensagens sessao) {
    largura::Painel* painel = contexto ? largura::painelAberto(contexto) : nullptr;
    // No panel of its own (the dialog answered at once, or it is no panel): nothing to follow.
    if (!painel || painel == antes || painel->fechado()) return;
    QPointer<largura::Painel> p(painel);
    auto conferir = [p, sessao] {
        // Nothing happens while the session is still the captured one. An empty account counts as
        // ended, even if the session itself has not changed.
        if (!p || p->fechado() || (!sessao.conta().isEmpty() && sessao.atual())) return;
        QWidget* velho = p->conteudo();
        // The state can announce changes many times after the session ended. Without this test
        // each of them would build the closing message again.
        if (velho && velho->objectName() == u"mensagens-dialogo-encerrado") return;
        p->definirConteudo(dialogoEncerrado(*p));
        // What the old content offered is gone, not only hidden.
        delete velho;
    };
    // The panel is the context of the connection, so Qt drops it when the panel is destroyed.
    // Without a state there is no signal to follow, and the single check below is all that is
    // done.
    if (estado) QObject::connect(estado, &MensagensEstado::mudou, painel, conferir);
    // The session may have ended before the connection existed, and that change would not be
    // announced again.
    conferir();
}

namespace {

// Fills in only the services the caller left empty, so running it twice changes nothing; the
// panel's opening and both widgets' constructors each call it. The state is not filled in, and the
// code that uses it has to cope with null.
void completar(ServicosDaEquipeDaCaixa& s) {
    if (!s.abrirChatsDoSite)
        s.abrirChatsDoSite = [](QWidget* w) { return chat_do_site::abrirChatsDoSite(w); };
    if (!s.conectarMeta) s.conectarMeta = [](QWidget* w) { return ConectarMeta::conectar(w); };
    if (!s.pedirNome)
        s.pedirNome = [](QWidget* w, QString atual) -> QCoro::Task<std::optional<QString>> {
            // These coroutine lambdas capture nothing. Parameters taken by value are copied into
            // the coroutine's frame, while captures would stay in the lambda object, which may be
            // gone when the coroutine resumes.
            dialogos_da_gaveta::PedidoDeTexto pedido;
            pedido.titulo = idioma::t(u"Nome desta caixa"_s);
            pedido.inicial = atual;
            pedido.limite = kMaiorNome;
            pedido.rotuloOk = idioma::t(u"Salvar"_s);
            pedido.chaveDoCampo = u"mensagens-apelido"_s;
            co_return co_await dialogos_da_gaveta::pedirTexto(w, pedido);
        };
    if (!s.confirmarSaida)
        s.confirmarSaida = [](QWidget* w) -> QCoro::Task<bool> {
            using dialogos_da_gaveta::BotaoDoDialogo;
            const std::optional<QVariant> v = co_await dialogos_da_gaveta::perguntar(
                w, idioma::t(u"Sair desta caixa?"_s),
                idioma::t(u"As conversas desta caixa saem deste aparelho e você para de receber as mensagens "
                          u"novas."_s),
                {BotaoDoDialogo{idioma::t(u"Cancelar"_s), std::nullopt, u"cancelar"_s},
                 BotaoDoDialogo{idioma::t(u"Sair"_s), QVariant(true), u"sair"_s, true, true}});
            // "Cancelar" carries no value and "Sair" carries true, so anything but an explicit
            // "Sair" counts as staying.
            co_return v && v->toBool();
        };
    if (!s.escolherCandidato)
        s.escolherCandidato =
            [](QWidget* w,
               QList<std::pair<QString, QString>> candidatos) -> QCoro::Task<std::optional<QString>> {
            using dialogos_da_gaveta::BotaoDoDialogo;
            QList<BotaoDoDialogo> botoes;
            // Each teammate becomes a button whose value is the id, so two people with the same
            // name remain distinct. With an empty list the dialog still opens, with an explanation
            // and only "Cancelar".
            for (const auto& [id, nome] : candidatos)
                botoes.append(
                    {componentes::textoDeBotao(nome), QVariant(id), u"mensagens-candidato-"_s + id});
            botoes.append({idioma::t(u"Cancelar"_s), std::nullopt, u"cancelar"_s});
            const std::optional<QVariant> v = co_await dialogos_da_gaveta::perguntar(
                w, idioma::t(u"Adicionar da equipe"_s),
                candidatos.isEmpty() ? idioma::t(u"Ninguém da sua equipe do Lumora está fora desta caixa."_s)
                                     : QString(),
                botoes);
            if (v) co_return v->toString();
            co_return std::nullopt;
        };
    if (!s.escolherNoMenu)
        s.escolherNoMenu =
            [](QWidget* ancora,
               QList<std::pair<QString, QString>> itens) -> QCoro::Task<std::optional<QString>> {
            QList<largura::ItemDoPonteiro> r;
            for (const auto& [valor, rotulo] : itens)
                r.append(
                    {valor == u"remover" ? u"lixeira"_s : u"conta"_s, valor == u"remover", rotulo, valor});
            // The lower left corner of the button in screen coordinates, so that the menu opens
            // just below it.
            const QPoint global = ancora->mapToGlobal(QPoint(0, ancora->height()));
            const std::optional<QVariant> v = co_await largura::menuNoPonteiro(ancora, global, std::move(r));
            if (v) co_return v->toString();
            co_return std::nullopt;
        };
    if (!s.mostrarPainel)
        s.mostrarPainel = [](QWidget* contexto, std::function<QWidget*()> construir) -> QCoro::Task<> {
            co_await largura::mostrarPainel([construir](largura::Painel&) { return construir(); }, contexto,
                                            std::nullopt, true, true);
        };
}

} // namespace

QCoro::Task<> mostrarContasEEquipe(QWidget* contexto, ServicosDaEquipeDaCaixa servicos) {
    // Captured before the panel opens and then handed down to everything in it. If the person
    // switches accounts meanwhile, the sheet sees that its session is no longer current instead of
    // acting for the new account.
    const SessaoDeMensagens sessao = MensagensApi::capturarSessao();
    completar(servicos);
    co_await largura::mostrarPainel(
        [servicos, sessao](largura::Painel&) -> QWidget* {
            // The builder tests the session itself, so a sheet for an ended session is never
            // created here.
            if (sessao.conta().isEmpty() || !sessao.atual()) return sessaoEncerrada();
            return new ContasEEquipe(servicos, sessao);
        },
        contexto, std::nullopt, true, true);
}

} // namespace equipe_da_caixa

using namespace equipe_da_caixa;

// ---- The accounts and team sheet

ContasEEquipe::ContasEEquipe(ServicosDaEquipeDaCaixa servicos, SessaoDeMensagens sessao, QWidget* pai)
    : QWidget(pai), _servicos(std::move(servicos)), _guarda(std::move(sessao)) {
    setObjectName(u"mensagens-contas-folha"_s);
    equipe_da_caixa::completar(_servicos);
    _coluna = new QVBoxLayout(this);
    _coluna->setContentsMargins(tema::espaco::g, tema::espaco::g, tema::espaco::g, tema::espaco::g);
    if (_servicos.estado)
        connect(_servicos.estado, &MensagensEstado::mudou, this, [this] {
            // Messages arrive all the time: only a change of the accounts (or of the session)
            // builds the cards again.
            if (_assinatura() != _assinaturaMostrada) reconstruir();
        });
    reconstruir();
}

// Suspended coroutines hold their own copy of the shared pointer. They can read the flag after
// this object is destroyed, which they could not do with a plain member.
ContasEEquipe::~ContasEEquipe() {
    *_vivo = false;
}

// Colours are written into labels and style sheets when the content is built, so a theme change
// needs a rebuild. The test of _conteudo ignores palette events that arrive before the first
// build.
void ContasEEquipe::changeEvent(QEvent* evento) {
    QWidget::changeEvent(evento);
    if (evento->type() == QEvent::PaletteChange && _conteudo) reconstruir();
}

// Looks the account up at the moment of the action and returns a copy. None means that the inbox
// has left the list since its card was drawn.
std::optional<ContaMensageiro> ContasEEquipe::_caixa(const QString& id) const {
    return _servicos.estado ? _servicos.estado->conta(id) : std::nullopt;
}

// A text that changes whenever the session's validity or an account's record changes: "1" or "0",
// then the serialised record of each account in order. It is only compared for equality and never
// parsed, so the records need no separator.
QByteArray ContasEEquipe::_assinatura() const {
    QByteArray r = sessaoAtual() ? "1" : "0";
    if (_servicos.estado)
        for (const ContaMensageiro& c : _servicos.estado->contas())
            r += json::bytes(c.mapa);
    return r;
}

// Draws the whole sheet again from the state. The bot channels' card is first handed back to the
// sheet, because as a child of the old content it would be destroyed with it. The old content is
// deleted later rather than at once, since this may be running inside a click on one of its
// buttons.
void ContasEEquipe::reconstruir() {
    // Stored before drawing, also on the path for an ended session, so that the next announcement
    // that brings nothing new does not rebuild.
    _assinaturaMostrada = _assinatura();
    // The bot channels' card keeps its own state (and its load) across rebuilds.
    if (_canais && _conteudo && _canais->parentWidget()) _canais->setParent(this);
    if (_conteudo) {
        // Out of the tree at once (a button of it may still be reporting its click).
        _coluna->removeWidget(_conteudo);
        _conteudo->setParent(nullptr);
        _conteudo->deleteLater();
    }
    if (!sessaoAtual() || !_servicos.estado) {
        _conteudo = sessaoEncerrada();
        _coluna->addWidget(_conteudo);
        _conteudo->show();
        Q_EMIT reconstruido();
        return;
    }
    const tema::Cores& c = tema::atual().cores();
    _conteudo = new QWidget;
    auto* v = new QVBoxLayout(_conteudo);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(tema::espaco::m);
    v->addWidget(componentes::textoSimples(idioma::t(u"Contas e equipe"_s), 20, c.naSuperficie, true));
    bool dono = false;
    // Owning a single inbox is enough for the report card to appear below the buttons.
    for (const ContaMensageiro& caixa : _servicos.estado->contas()) {
        v->addWidget(_cartao(caixa));
        dono = dono || caixa.souDono();
    }
    if (!_canais) _canais = new CanaisBot;
    v->addWidget(_canais);
    // Qt hides a widget when its parent changes, so the card kept from the previous build has to
    // be shown again explicitly.
    _canais->show();
    QPointer<ContasEEquipe> eu(this);
    QPushButton* meta = componentes::botao(idioma::t(u"Conectar Messenger e Instagram"_s));
    meta->setObjectName(u"mensagens-conectar-meta"_s);
    connect(meta, &QPushButton::clicked, this, [eu] {
        if (eu) assincrono::soltar(eu->conectarMeta(), u"[mensagens] meta: "_s);
    });
    QPushButton* site = componentes::botao(idioma::t(u"Chat do site"_s));
    site->setObjectName(u"mensagens-chat-do-site"_s);
    connect(site, &QPushButton::clicked, this, [eu] {
        if (eu) assincrono::soltar(eu->abrirChatsDoSite(), u"[mensagens] chat do site: "_s);
    });
    auto* botoes = new QHBoxLayout;
    botoes->setSpacing(tema::espaco::p);
    botoes->addWidget(meta);
    botoes->addWidget(site);
    botoes->addStretch();
    v->addLayout(botoes);
    if (dono) {
        v->addWidget(atendimento_vistas::cartaoDeMensagens(_relatorio));
        // The report is asked for once in the life of the sheet. _carregarRelatorio ends by
        // calling reconstruir, so without the flag each answer would start another request. The
        // flag is set before the coroutine starts, and a failed load is not tried again.
        if (!std::exchange(_relatorioPedido, true))
            assincrono::soltar(_carregarRelatorio(), u"[mensagens] relatório: "_s);
    }
    auto* nota = new QHBoxLayout;
    nota->setSpacing(tema::espaco::p);
    nota->addWidget(componentes::iconeFixo(u"cadeado"_s, c.naSuperficieVariante, 14), 0, Qt::AlignTop);
    QLabel* texto = componentes::textoSimples(
        idioma::t(u"As conversas ficam no seu aparelho e nos aparelhos de quem você autorizou. O Lumora só "
                  u"repassa, cifrado, e apaga assim que cada aparelho recebe (no máximo em 7 dias)."_s),
        tema::Papel::legenda, c.naSuperficieVariante);
    texto->setWordWrap(true);
    nota->addWidget(texto, 1);
    v->addLayout(nota);
    v->addStretch();
    _coluna->addWidget(_conteudo);
    _conteudo->show();
    Q_EMIT reconstruido();
}

// Builds one inbox's card. The buttons keep only the inbox's id, and each action looks the account
// up again, since the record drawn here may be outdated by the time of the click.
QWidget* ContasEEquipe::_cartao(const ContaMensageiro& caixa) {
    const tema::Cores& c = tema::atual().cores();
    QFrame* f = cartao();
    auto* h = new QHBoxLayout(f);
    h->setContentsMargins(tema::espaco::m, tema::espaco::m, tema::espaco::m, tema::espaco::m);
    h->setSpacing(tema::espaco::m);
    h->addWidget(seloDoCanal(caixa), 0, Qt::AlignTop);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(2);
    const QString apelido = textoDe(caixa.mapa, "apelido");
    QLabel* nome = componentes::textoSimples(apelido.isEmpty() ? nomeDoCanal(caixa) : apelido,
                                             tema::Papel::tituloDeLista, c.naSuperficie, true);
    nome->setObjectName(u"mensagens-conta-nome"_s);
    textos->addWidget(nome);
    QLabel* detalhes =
        componentes::textoSimples(detalhesDaCaixa(caixa), tema::Papel::legenda, c.naSuperficieVariante);
    detalhes->setObjectName(u"mensagens-conta-detalhes"_s);
    detalhes->setWordWrap(true);
    textos->addWidget(detalhes);
    auto* acoes = new QHBoxLayout;
    acoes->setSpacing(tema::espaco::p);
    QPointer<ContasEEquipe> eu(this);
    const QString id = caixa.id;
    // The text is escaped after translation, because a translation may contain an & as well.
    QPushButton* pessoas = componentes::botao(escaparE(textoDasPessoas(caixa)));
    pessoas->setObjectName(u"mensagens-equipe-"_s + id);
    pessoas->setIcon(recursos::iconeDaInterface(u"grupos"_s, c.primaria));
    connect(pessoas, &QPushButton::clicked, this, [eu, id] {
        if (eu) assincrono::soltar(eu->abrirPessoas(id), u"[mensagens] pessoas: "_s);
    });
    acoes->addWidget(pessoas);
    // An owner is not offered the way out of their own inbox; sair() applies the same rule again
    // before it acts.
    if (!caixa.souDono()) {
        QPushButton* sair = componentes::botao(idioma::t(u"Sair desta caixa"_s));
        sair->setObjectName(u"mensagens-sair-"_s + id);
        connect(sair, &QPushButton::clicked, this, [eu, id] {
            if (eu) assincrono::soltar(eu->sair(id), u"[mensagens] sair: "_s);
        });
        acoes->addWidget(sair);
    }
    acoes->addStretch();
    textos->addLayout(acoes);
    h->addLayout(textos, 1);
    if (administra(caixa.papel())) {
        QToolButton* renomear = componentes::botaoDeIcone(u"editar"_s, idioma::t(u"Renomear"_s));
        renomear->setObjectName(u"mensagens-renomear-"_s + id);
        connect(renomear, &QToolButton::clicked, this, [eu, id] {
            if (eu) assincrono::soltar(eu->renomear(id), u"[mensagens] renomear: "_s);
        });
        h->addWidget(renomear, 0, Qt::AlignTop);
    }
    return f;
}

// Callers run this inside a try block, as the reload may fail. It touches no member after the
// await, so the check of _vivo is left to them.
QCoro::Task<> ContasEEquipe::_recarregarContas() {
    _guarda.sessao().conferir();
    if (_servicos.estado) co_await _servicos.estado->carregar();
}

// Fetches the last 30 days' summary and redraws the sheet with it. Until the answer comes, the
// card is drawn from the still unfilled _relatorio.
QCoro::Task<> ContasEEquipe::_carregarRelatorio() {
    const std::shared_ptr<bool> vivo = _vivo;
    try {
        Json r = co_await MensagensApi::pedir(_guarda.sessao(), u"GET"_s, u"/atendente/relatorio"_s,
                                              std::nullopt, MensagensApi::Consulta{{u"dias"_s, u"30"_s}},
                                              MensagensApi::kPrazoPadraoMs);
        // The order matters: sessaoAtual() reads members of this object, so the flag must be
        // tested first. The same pair of tests follows the other awaits in these widgets.
        if (!*vivo || !sessaoAtual()) co_return;
        _relatorio = std::move(r);
        reconstruir();
    } catch (...) {
        // The card keeps its zeros: the report is a summary, not something to act on.
    }
}

// Asks for a new name, sends it and reloads the accounts. The copy of the account taken here stays
// valid while the dialog is open, even if the state replaces its list.
QCoro::Task<> ContasEEquipe::renomear(QString caixaId) {
    const std::shared_ptr<bool> vivo = _vivo;
    const std::optional<ContaMensageiro> caixa = _caixa(caixaId);
    if (!sessaoAtual() || !caixa) co_return;
    largura::Painel* antes = largura::painelAberto(this);
    // The task is kept instead of awaited at once, so that seguirASessao can find the dialog's
    // panel while it is open. The current nickname is offered as the starting text.
    QCoro::Task<std::optional<QString>> dialogo = _servicos.pedirNome(this, caixa->apelido);
    seguirASessao(antes, this, _servicos.estado, _guarda.sessao());
    const std::optional<QString> nome = co_await std::move(dialogo);
    // A name made only of spaces is treated like giving up: no request is sent and the old name
    // stays.
    if (!*vivo || !sessaoAtual() || !nome || nome->trimmed().isEmpty()) co_return;
    try {
        co_await pedirDaCaixa(_servicos.estado, *caixa, _guarda.sessao(), u"PATCH"_s, QString(),
                              Json{{"apelido", json::js(nome->trimmed())}});
        if (!*vivo) co_return;
        co_await _recarregarContas();
        if (*vivo) reconstruir();
    } catch (...) {
        // A sheet that is gone cannot show a notice, and one whose session ended has nothing left
        // to report, so in both cases the error is dropped.
        if (*vivo && sessaoAtual())
            visual_mensagens::avisarMensagens(
                this, mensagens_api::textoDoErroDeMensagens(std::current_exception()));
    }
}

// Leaves an inbox shared by someone else. The order is fixed: open the local store, ask the
// server, erase the conversations kept on this device, then reload the accounts.
QCoro::Task<> ContasEEquipe::sair(QString caixaId) {
    const std::shared_ptr<bool> vivo = _vivo;
    const std::optional<ContaMensageiro> caixa = _caixa(caixaId);
    if (!sessaoAtual() || !caixa || caixa->souDono()) co_return;
    largura::Painel* antes = largura::painelAberto(this);
    QCoro::Task<bool> dialogo = _servicos.confirmarSaida(this);
    seguirASessao(antes, this, _servicos.estado, _guarda.sessao());
    const bool sim = co_await std::move(dialogo);
    if (!*vivo || !sessaoAtual() || !sim) co_return;
    const SessaoDeMensagens sessao = _guarda.sessao();
    try {
        // The store is opened before the server is asked. If opening fails, the exception ends the
        // action while the person is still in the inbox and nothing has changed.
        const std::shared_ptr<BancoMensagens> banco =
            _servicos.estado ? co_await _servicos.estado->banco(sessao) : nullptr;
        if (!*vivo || !sessaoAtual()) co_return;
        // Leaving is the same request as removing a person, with one's own account id in the place
        // of the other person's.
        co_await pedirDaCaixa(_servicos.estado, *caixa, sessao, u"DELETE"_s,
                              u"/pessoas/"_s + MensagensApi::segmento(sessao.conta()));
        if (!*vivo || !sessaoAtual()) co_return;
        // Only once the server let the person go: a refused leave keeps every conversation.
        if (banco) co_await banco->apagarConta(caixa->id);
        if (!*vivo || !sessaoAtual()) co_return;
        co_await _recarregarContas();
        if (*vivo) reconstruir();
    } catch (...) {
        if (*vivo && sessaoAtual())
            visual_mensagens::avisarMensagens(
                this, mensagens_api::textoDoErroDeMensagens(std::current_exception()));
    }
}

// Opens the people of one inbox and reloads the accounts afterwards, because the number of people
// and the roles shown on the card may have changed in that panel.
QCoro::Task<> ContasEEquipe::abrirPessoas(QString caixaId) {
    const std::shared_ptr<bool> vivo = _vivo;
    const std::optional<ContaMensageiro> caixa = _caixa(caixaId);
    if (!sessaoAtual() || !caixa) co_return;
    // The builder gets copies of the services, the account and the session instead of a pointer to
    // this sheet, so it does not depend on the sheet being alive when it runs.
    ServicosDaEquipeDaCaixa servicos = _servicos;
    const SessaoDeMensagens sessao = _guarda.sessao();
    co_await _servicos.mostrarPainel(this, [servicos, caixa = *caixa, sessao]() -> QWidget* {
        if (sessao.conta().isEmpty() || !sessao.atual()) return sessaoEncerrada();
        return new PessoasDaCaixa(servicos, caixa, sessao);
    });
    if (!*vivo || !sessaoAtual()) co_return;
    try {
        co_await _recarregarContas();
        if (*vivo) reconstruir();
    } catch (...) {
        if (*vivo && sessaoAtual())
            visual_mensagens::avisarMensagens(
                this, mensagens_api::textoDoErroDeMensagens(std::current_exception()));
    }
}

// The chats page does not report whether anything was changed, so the accounts are reloaded each
// time it returns.
QCoro::Task<> ContasEEquipe::abrirChatsDoSite() {
    const std::shared_ptr<bool> vivo = _vivo;
    if (!sessaoAtual()) co_return;
    co_await _servicos.abrirChatsDoSite(this);
    if (!*vivo || !sessaoAtual()) co_return;
    try {
        co_await _recarregarContas();
        if (*vivo) reconstruir();
    } catch (...) {
        // A reload that fails leaves the sheet as it was; the inbox reports its own failures.
    }
}

QCoro::Task<> ContasEEquipe::conectarMeta() {
    const std::shared_ptr<bool> vivo = _vivo;
    if (!sessaoAtual()) co_return;
    const bool ligou = co_await _servicos.conectarMeta(this);
    // Unlike the site chats, this service says whether a connection was made. Without one there is
    // nothing new to fetch.
    if (!*vivo || !sessaoAtual() || !ligou) co_return;
    try {
        co_await _recarregarContas();
        if (*vivo) reconstruir();
    } catch (...) {
        // As above: the connection itself already reported how it went.
    }
}

// ---- The people of one inbox

PessoasDaCaixa::PessoasDaCaixa(ServicosDaEquipeDaCaixa servicos, ContaMensageiro caixa,
                               SessaoDeMensagens sessao, QWidget* pai)
    : QWidget(pai), _servicos(std::move(servicos)), _caixa(std::move(caixa)), _guarda(std::move(sessao)) {
    setObjectName(u"mensagens-pessoas-da-caixa"_s);
    equipe_da_caixa::completar(_servicos);
    _coluna = new QVBoxLayout(this);
    _coluna->setContentsMargins(tema::espaco::g, tema::espaco::g, tema::espaco::g, tema::espaco::g);
    // Changes of the state only redraw from the people already loaded; they do not ask the server
    // again.
    if (_servicos.estado)
        connect(_servicos.estado, &MensagensEstado::mudou, this, &PessoasDaCaixa::_reconstruir);
    // Drawn before loading starts, so the title and the spinner are there while the answer is
    // awaited.
    _reconstruir();
    assincrono::soltar(carregar(), u"[mensagens] pessoas: "_s);
}

PessoasDaCaixa::~PessoasDaCaixa() {
    *_vivo = false;
}

void PessoasDaCaixa::changeEvent(QEvent* evento) {
    QWidget::changeEvent(evento);
    if (evento->type() == QEvent::PaletteChange && _conteudo) _reconstruir();
}

// The same id is not enough. pedirDaCaixa chooses the form of the request from the copy in _caixa,
// so an inbox that now has another channel, or another answer to the bridge test, no longer counts
// as the one opened here.
bool PessoasDaCaixa::caixaAtual() const {
    if (!_guarda.sessaoAtual() || !_servicos.estado) return false;
    const std::optional<ContaMensageiro> agora = _servicos.estado->conta(_caixa.id);
    return agora && agora->canal() == _caixa.canal() &&
           envio_chatwoot::caixaSiteChatwoot(*agora) == envio_chatwoot::caixaSiteChatwoot(_caixa);
}

// Fetches the people, the teammates who could be added and the viewer's own role, then redraws. A
// failure keeps the lists of the last good load and only sets _erro, so the people stay visible
// under the message.
QCoro::Task<> PessoasDaCaixa::carregar() {
    const std::shared_ptr<bool> vivo = _vivo;
    if (!caixaAtual()) co_return;
    // Each load takes the next number. If load 1 is still waiting when load 2 starts, _geracao is
    // 2; the late answer of load 1 finds 1 against 2 and leaves, whether it succeeded or failed.
    const qint64 geracao = ++_geracao;
    try {
        const Json r =
            co_await pedirDaCaixa(_servicos.estado, _caixa, _guarda.sessao(), u"GET"_s, u"/pessoas"_s);
        // Only the latest load counts: the last answer to arrive of several is not shown
        // over a newer one.
        if (!*vivo || !caixaAtual() || geracao != _geracao) co_return;
        // A missing field, or one that is not an array, gives an empty list, and elements that are
        // not objects are dropped. The rows can then read their fields without checking the type.
        const auto lista = [&](const char* chave) {
            QList<Json> l;
            if (const Json* v = json::campo(r, chave); v && v->is_array())
                for (const Json& x : *v)
                    if (x.is_object()) l << x;
            return l;
        };
        _pessoas = lista("pessoas");
        _candidatos = lista("candidatos");
        _meuPapel = textoDe(r, "meu_papel");
        _carregada = true;
        // A good answer clears the message of an earlier failure, which would otherwise stay above
        // the fresh list.
        _erro.reset();
    } catch (...) {
        if (!*vivo || !caixaAtual() || geracao != _geracao) co_return;
        _erro = mensagens_api::textoDoErroDeMensagens(std::current_exception());
    }
    _reconstruir();
    Q_EMIT carregou();
}

// Draws everything from the stored lists, role and error without any request, so it can run at any
// moment, including before the first answer.
void PessoasDaCaixa::_reconstruir() {
    if (_conteudo) {
        // Out of the tree at once (a button of it may still be reporting its click).
        _coluna->removeWidget(_conteudo);
        _conteudo->setParent(nullptr);
        _conteudo->deleteLater();
    }
    // An inbox that has left the account ends up here too, with the same message as an ended
    // session.
    if (!caixaAtual()) {
        _conteudo = sessaoEncerrada();
        _coluna->addWidget(_conteudo);
        _conteudo->show();
        return;
    }
    const tema::Cores& c = tema::atual().cores();
    _conteudo = new QWidget;
    auto* v = new QVBoxLayout(_conteudo);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(tema::espaco::m);
    QLabel* titulo = componentes::textoSimples(idioma::t(u"Equipe da caixa"_s) + u" · "_s + _caixa.apelido,
                                               20, c.naSuperficie, true);
    titulo->setWordWrap(true);
    v->addWidget(titulo);
    QLabel* nota = componentes::textoSimples(
        idioma::t(u"Quem só vê lê as conversas. Quem responde também envia e recebe atribuições. Quem "
                  u"administra chama e tira pessoas."_s),
        tema::Papel::legenda, c.naSuperficieVariante);
    nota->setWordWrap(true);
    v->addWidget(nota);
    // An error takes the place of the spinner, so a first load that failed does not look as if it
    // were still running. The list below is drawn in either case and is merely empty before the
    // first good load.
    if (_erro) {
        QLabel* erro = componentes::textoSimples(*_erro, tema::Papel::corpo, c.erro);
        erro->setObjectName(u"mensagens-pessoas-erro"_s);
        erro->setWordWrap(true);
        v->addWidget(erro);
    } else if (!_carregada) {
        v->addWidget(componentes::girador(24, 3), 0, Qt::AlignCenter);
    }
    auto* lista = new QWidget;
    lista->setObjectName(u"mensagens-pessoas"_s);
    auto* l = new QVBoxLayout(lista);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(tema::espaco::xs);
    for (const Json& p : std::as_const(_pessoas))
        l->addWidget(_linha(p));
    v->addWidget(lista);
    if (administro()) {
        QPushButton* adicionar = componentes::botao(idioma::t(u"Adicionar da equipe"_s), "preenchido");
        adicionar->setObjectName(u"mensagens-adicionar-pessoa"_s);
        QPointer<PessoasDaCaixa> eu(this);
        connect(adicionar, &QPushButton::clicked, this, [eu] {
            if (eu) assincrono::soltar(eu->adicionar(), u"[mensagens] adicionar: "_s);
        });
        v->addWidget(adicionar, 0, Qt::AlignLeft);
    }
    v->addStretch();
    _coluna->addWidget(_conteudo);
    _conteudo->show();
}

namespace {

// A record may name the person under "id" or "user_id", with "id" preferred. Rows, menus and
// requests all compare through this function, so they agree on who is meant. The result is empty
// when neither field has text.
QString idDaPessoa(const Json& p) {
    const QString id = textoDe(p, "id");
    return id.isEmpty() ? textoDe(p, "user_id") : id;
}

} // namespace

// Builds one person's row, with the menu button only where menuDoPapel offers something to the
// viewer.
QWidget* PessoasDaCaixa::_linha(const Json& pessoa) {
    const tema::Cores& c = tema::atual().cores();
    const QString id = idDaPessoa(pessoa);
    const QString nome = textoDe(pessoa, "nome");
    const QString papel = textoDe(pessoa, "papel");
    auto* linha = new QWidget;
    linha->setObjectName(u"mensagens-pessoa-"_s + id);
    auto* h = new QHBoxLayout(linha);
    h->setContentsMargins(0, tema::espaco::xs, 0, tema::espaco::xs);
    h->setSpacing(tema::espaco::m);
    // The first letter of the trimmed name in capitals: "  bia" gives "B", and a name without
    // visible text gives "?". The plain text format set next keeps a name that begins with a
    // markup sign from being read as rich text.
    auto* avatar = new QLabel(nome.trimmed().isEmpty() ? u"?"_s : nome.trimmed().left(1).toUpper());
    avatar->setTextFormat(Qt::PlainText);
    avatar->setFixedSize(36, 36);
    avatar->setAlignment(Qt::AlignCenter);
    // The colour is taken from the person's id, not from the name, so people with the same initial
    // can still be told apart.
    avatar->setStyleSheet(
        u"QLabel { background: %1; color: white; border-radius: 18px; font-weight: 600; }"_s.arg(
            QColor::fromRgb(visual_mensagens::corDoContato(id)).name()));
    h->addWidget(avatar);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(0);
    textos->addWidget(componentes::textoSimples(nome, tema::Papel::tituloDeLista, c.naSuperficie));
    textos->addWidget(componentes::textoSimples(idioma::t(rotuloDoPapel(papel)), tema::Papel::legenda,
                                                c.naSuperficieVariante));
    h->addLayout(textos, 1);
    if (!menuDoPapel(_meuPapel, papel).isEmpty()) {
        QToolButton* menu = componentes::botaoDeIcone(u"pontos"_s, idioma::t(u"Mudar papel"_s));
        menu->setObjectName(u"mensagens-pessoa-menu-"_s + id);
        QPointer<PessoasDaCaixa> eu(this);
        QPointer<QToolButton> ancora(menu);
        // A load may rebuild the rows before the click is handled, so both the sheet and the
        // button that anchors the menu are tested.
        connect(menu, &QToolButton::clicked, this, [eu, id, ancora] {
            if (eu && ancora) assincrono::soltar(eu->menuDaPessoa(id, ancora), u"[mensagens] papel: "_s);
        });
        h->addWidget(menu);
    }
    return linha;
}

// Looks the person up in the current list instead of trusting the row that was drawn, as a load
// may have changed the role or removed the person since.
QCoro::Task<> PessoasDaCaixa::menuDaPessoa(QString pessoa, QWidget* ancora) {
    const std::shared_ptr<bool> vivo = _vivo;
    QString papel;
    bool achada = false;
    for (const Json& p : std::as_const(_pessoas))
        if (idDaPessoa(p) == pessoa) {
            papel = textoDe(p, "papel");
            achada = true;
        }
    QList<std::pair<QString, QString>> itens = menuDoPapel(_meuPapel, papel);
    if (!achada || itens.isEmpty() || !caixaAtual()) co_return;
    // Only the labels are translated. The values stay as they are, because they are compared and
    // sent to the server after the choice.
    for (auto& [valor, rotulo] : itens)
        rotulo = idioma::t(rotulo);
    QPointer<QWidget> a(ancora);
    const std::optional<QString> v = co_await _servicos.escolherNoMenu(ancora, std::move(itens));
    if (!*vivo || !v) co_return;
    // Both paths check the choice again against the lists as they are now, since these may have
    // been reloaded while the menu was open.
    if (*v == u"remover")
        co_await tirar(pessoa);
    else
        co_await dar(pessoa, *v);
}

// The common path of each change to the people: send it, then load the list anew, so the screen
// shows what the server stored and not what was asked for.
QCoro::Task<> PessoasDaCaixa::_mudar(QString metodo, QString sufixo, std::optional<Json> corpo) {
    const std::shared_ptr<bool> vivo = _vivo;
    if (!caixaAtual()) co_return;
    try {
        co_await pedirDaCaixa(_servicos.estado, _caixa, _guarda.sessao(), metodo, sufixo, std::move(corpo));
        if (!*vivo) co_return;
        // carregar() handles its own request failures and shows them inside the list, so the
        // notice below concerns the change itself.
        co_await carregar();
    } catch (...) {
        if (*vivo && caixaAtual())
            visual_mensagens::avisarMensagens(
                this, mensagens_api::textoDoErroDeMensagens(std::current_exception()));
    }
}

// Serves both for changing a person's role and for bringing a teammate in; the server gets the
// same POST in the two cases.
QCoro::Task<> PessoasDaCaixa::dar(QString pessoa, QString papel) {
    // Only what the menu offers now: the owner's row never, administration only from the owner.
    std::optional<QString> atual;
    for (const Json& p : std::as_const(_pessoas))
        if (idDaPessoa(p) == pessoa) atual = textoDe(p, "papel");
    // A teammate outside the inbox is offered the roles of a person who only sees.
    for (const Json& c : std::as_const(_candidatos))
        if (!atual && idDaPessoa(c) == pessoa) atual = u"ver"_s;
    // An id that is neither among the people nor among the candidates of the last load ends here
    // without a request.
    if (!atual) co_return;
    const QList<std::pair<QString, QString>> oferecidos = menuDoPapel(_meuPapel, *atual);
    // An administrator who asks for "administrar" stops here, as only the owner is offered it.
    // "remover" is in the menu's list but is not a role, so it is refused here and left to tirar.
    if (std::none_of(oferecidos.begin(), oferecidos.end(),
                     [&](const auto& e) { return e.first == papel && papel != u"remover"; }))
        co_return;
    co_await _mudar(u"POST"_s, u"/pessoas"_s,
                    Json{{"user_id", json::js(pessoa)}, {"papel", json::js(papel)}});
}

QCoro::Task<> PessoasDaCaixa::tirar(QString pessoa) {
    QString atual;
    bool achada = false;
    for (const Json& p : std::as_const(_pessoas))
        if (idDaPessoa(p) == pessoa) {
            atual = textoDe(p, "papel");
            achada = true;
        }
    // menuDoPapel includes "remover" whenever it offers anything, so a list that is not empty is
    // enough to know that removal is allowed. The owner's row and viewers who do not administer
    // give an empty one.
    if (!achada || menuDoPapel(_meuPapel, atual).isEmpty()) co_return;
    co_await _mudar(u"DELETE"_s, u"/pessoas/"_s + MensagensApi::segmento(pessoa), std::nullopt);
}

// Lets someone who administers pick a teammate who is not yet in the inbox. The choices come from
// the last load, not from a new request.
QCoro::Task<> PessoasDaCaixa::adicionar() {
    const std::shared_ptr<bool> vivo = _vivo;
    if (!caixaAtual() || !administro()) co_return;
    QList<std::pair<QString, QString>> opcoes;
    // A candidate without an id is left out, since choosing it would give nothing to send.
    for (const Json& c : std::as_const(_candidatos))
        if (!idDaPessoa(c).isEmpty()) opcoes.append({idDaPessoa(c), textoDe(c, "nome")});
    largura::Painel* antes = largura::painelAberto(this);
    // Started but not yet awaited, as in renomear, so that the open dialog can be tied to the
    // session. dar then looks the chosen id up again, so a teammate who left the lists meanwhile
    // is not added.
    QCoro::Task<std::optional<QString>> dialogo = _servicos.escolherCandidato(this, std::move(opcoes));
    seguirASessao(antes, this, _servicos.estado, _guarda.sessao());
    const std::optional<QString> escolhido = co_await std::move(dialogo);
    if (!*vivo || !escolhido || !caixaAtual()) co_return;
    // A teammate called in always starts answering.
    co_await dar(*escolhido, u"responder"_s);
}
