/*
 * Lists the account's connectors, one row each, with a button that connects or disconnects the
 * service. Showing the widget starts a load, whose answer goes into the list or the error text
 * before the rows are rebuilt from those fields. The network steps are coroutines that note
 * _geracao at the start and stop after a wait if it has moved on, so a later load or a hide makes
 * old answers harmless. _slugEmAndamento names the connector being worked on and holds back a
 * second action until it is cleared.
 */
#include "ui/conectores_oficiais/conectores_oficiais.h"

#include "core/base/assincrono.h"
#include "core/base/relogio.h"
#include "core/rede/transport_erro.h"
#include "core/texto/idioma.h"
#include "plataforma/abrir_externo.h"
#include "plataforma/recursos.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/controles.h"
#include "ui/base/dialogos_da_gaveta.h"
#include "ui/base/tema.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
namespace {

// A missing field gives an empty text, so callers need only test isEmpty().
QString textoDe(const Json& x, const char* chave) {
    const Json* v = json::campo(x, chave);
    return v ? json::formaDeTexto(*v) : QString();
}

// Connected only when the server says the boolean true.
bool sim(const Json& x, const char* chave) {
    const Json* v = json::campo(x, chave);
    // The type is tested before the value is read, so the text "true" or the number 1 counts as
    // not connected.
    return v && v->is_boolean() && v->get<bool>();
}

// Carries a sentence meant for the user. It is thrown inside the coroutines and caught by their
// catch blocks, which turn it into the text on screen.
struct FalhaDoConector : std::runtime_error {
    explicit FalhaDoConector(const QString& texto) : std::runtime_error(texto.toStdString()) {}
};

QString semConta() {
    return idioma::t(u"Entre na sua conta para conectar serviços."_s);
}

} // namespace

ConectoresOficiais::ConectoresOficiais(Servicos servicos, QWidget* pai)
    : QWidget(pai), _s(std::move(servicos)) {
    setObjectName(u"conectores-oficiais"_s);
    const tema::Cores& c = tema::atual().cores();
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, tema::espaco::g, 0, 0);
    coluna->setSpacing(tema::espaco::xs);
    coluna->addWidget(componentes::textoSimples(idioma::t(u"Conectores oficiais"_s),
                                                tema::Papel::tituloDeLista, c.naSuperficie, true));
    QLabel* nota = componentes::textoSimples(
        idioma::t(
            u"Serviços que o Lumora acessa pelo login oficial de cada um. A autorização fica no servidor; "
            u"este aparelho nunca guarda a senha nem o token."_s),
        tema::Papel::legenda, c.naSuperficieVariante);
    nota->setWordWrap(true);
    coluna->addWidget(nota);
    // The rows get a layout of their own so that _redesenhar can empty it without touching the
    // title and the note above.
    _lista = new QVBoxLayout;
    _lista->setSpacing(tema::espaco::xs);
    coluna->addLayout(_lista);
}

void ConectoresOficiais::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    // A show event can come while _visivel is still set, after a hide that left isHidden() false.
    // The list and a running connection wait are then kept instead of starting over.
    if (_visivel) return;
    _visivel = true;
    carregar();
}

void ConectoresOficiais::hideEvent(QHideEvent* evento) {
    QWidget::hideEvent(evento);
    // Hidden (a search typed, another tab): whatever is under way is no longer shown.
    if (!isHidden()) return;
    _visivel = false;
    // The new number makes a load or a connection wait begun earlier stop at its next check.
    ++_geracao;
}

void ConectoresOficiais::carregar() {
    // Afresh: the start values, then the first load with its indicator.
    _conectores.clear();
    _carregando = true;
    _erro.reset();
    // Frees the buttons even if a connection wait is still suspended: that wait holds an older
    // number and ends without writing to this field.
    _slugEmAndamento.reset();
    const quint64 geracao = ++_geracao;
    _redesenhar();
    assincrono::soltar(_carregar(geracao), u"[conectores] "_s);
}

// Throws when there is no client, so that each caller reports it with its other failures. An
// answer without a "conectores" array gives an empty list, and entries that are not objects are
// skipped.
QCoro::Task<QList<Json>> ConectoresOficiais::_buscar() {
    // The callback is copied into the coroutine because the widget may be destroyed during the
    // waits; after the first co_await no member is read.
    auto cliente = _s.cliente;
    const std::optional<ZuSync> c = cliente ? co_await cliente() : std::nullopt;
    if (!c) throw FalhaDoConector(semConta());
    const Json resposta = co_await c->conectoresEstado();
    QList<Json> r;
    if (const Json* lista = json::campo(resposta, "conectores"); lista && lista->is_array())
        for (const Json& x : *lista)
            if (x.is_object()) r.append(x);
    co_return r;
}

// The caller raises _geracao and passes the new number in. Failures end up in _erro and are not
// thrown on, so desconectar can await this without handling a failed reload itself.
QCoro::Task<> ConectoresOficiais::_carregar(quint64 geracao) {
    QPointer<ConectoresOficiais> eu(this);
    try {
        QList<Json> lista = co_await _buscar();
        // The pointer is tested first, then the number. If load 4 is still waiting when load 5
        // starts, the answer to 4 stops here and leaves _carregando for 5 to clear.
        if (!eu || eu->_geracao != geracao) co_return;
        eu->_conectores = std::move(lista);
        eu->_erro.reset();
    } catch (...) {
        if (!eu || eu->_geracao != geracao) co_return;
        // The old rows stay in _conectores, but _redesenhar looks at _erro first and shows the
        // message in their place.
        eu->_erro = componentes::fraseDaFalha(std::current_exception());
    }
    eu->_carregando = false;
    eu->_redesenhar();
}

void ConectoresOficiais::_avisar(const QString& texto) {
    AvisoNoTopo::esconderAvisos();
    AvisoNoTopo::avisarNoTopo(this, texto);
}

// Asks the server for the consent page, opens it in the browser and then reads the list until the
// connector shows as connected. The slug is taken by value because the row that held it is rebuilt
// while this runs.
QCoro::Task<> ConectoresOficiais::conectar(QString slug) {
    if (_slugEmAndamento) co_return;
    QPointer<ConectoresOficiais> eu(this);
    const quint64 geracao = _geracao;
    // True while the widget exists and no load or hide has happened since the start. It has to be
    // asked again after each co_await before eu is used.
    const auto mostrado = [&eu, geracao] { return eu && eu->_geracao == geracao; };
    // Local copies, since _s goes away with the widget while this coroutine may still be
    // suspended.
    auto cliente = _s.cliente;
    auto abrirFora = _s.abrirNoNavegador;
    auto recarregar = _s.recarregarFerramentas;
    _slugEmAndamento = slug;
    _redesenhar();
    std::optional<QString> aviso;
    try {
        const std::optional<ZuSync> c = cliente ? co_await cliente() : std::nullopt;
        if (!c) throw FalhaDoConector(semConta());
        const Json inicio = co_await c->conectorIniciar(slug);
        if (!mostrado()) co_return;
        const QString url = textoDe(inicio, "url");
        if (url.isEmpty()) {
            // No page and no reason: say what happened instead of an empty notice.
            const QString erro = textoDe(inicio, "erro");
            throw FalhaDoConector(erro.isEmpty() ? idioma::t(u"Não consegui abrir a autorização agora."_s)
                                                 : erro);
        }
        // The address comes from the server, so it has to pass paginaHttps before it is handed to
        // the browser.
        const std::optional<QUrl> pagina = abrir_externo::paginaHttps(url);
        if (!pagina) throw FalhaDoConector(idioma::t(u"Não consegui abrir a autorização agora."_s));
        // A missing callback and one that answers false are reported alike.
        if (!abrirFora || !abrirFora(*pagina))
            throw FalhaDoConector(idioma::t(u"Não consegui abrir o navegador."_s));
        bool confirmado = false;
        // At most 300 rounds with a 3000 ms pause each, which is 900 seconds or 15 minutes, plus
        // the time the reads take.
        for (int rodada = 0; rodada < kRodadas && mostrado(); ++rodada) {
            co_await relogio::esperar(kIntervaloMs);
            if (!mostrado()) co_return;
            // A failed read is not retried: its exception leaves the loop and ends the wait with a
            // notice.
            QList<Json> lista = co_await eu->_buscar();
            if (!mostrado()) co_return;
            const auto it = std::find_if(lista.cbegin(), lista.cend(),
                                         [&](const Json& x) { return textoDe(x, "slug") == slug; });
            if (it != lista.cend() && sim(*it, "conectado")) {
                eu->_conectores = std::move(lista);
                // Drawn before the tools are reloaded, so the row already says connected; its
                // spinner stays until _slugEmAndamento is cleared at the end.
                eu->_redesenhar();
                if (recarregar) co_await recarregar();
                confirmado = true;
                break;
            }
        }
        // The whole wait without a confirmation: said, not left silent.
        if (!confirmado && mostrado()) aviso = idioma::t(u"Não conectou; tente novamente"_s);
    } catch (...) {
        // Only kept here and shown further down, once it is known that the widget is still there.
        aviso = componentes::fraseDaFalha(std::current_exception());
    }
    if (!mostrado()) co_return;
    if (aviso) eu->_avisar(*aviso);
    eu->_slugEmAndamento.reset();
    eu->_redesenhar();
}

// Ends the service's authorisation on the server, then reads the list again under a new number.
QCoro::Task<> ConectoresOficiais::desconectar(QString slug) {
    if (_slugEmAndamento) co_return;
    QPointer<ConectoresOficiais> eu(this);
    const quint64 geracao = _geracao;
    auto cliente = _s.cliente;
    auto recarregar = _s.recarregarFerramentas;
    _slugEmAndamento = slug;
    _redesenhar();
    std::optional<QString> aviso;
    try {
        const std::optional<ZuSync> c = cliente ? co_await cliente() : std::nullopt;
        // Without a client the request is skipped, and the reload below then puts the sign-in
        // message in place of the list.
        if (c) co_await c->conectorDesconectar(slug);
        if (!eu || eu->_geracao != geracao) co_return;
        // The rows stay on screen while the list is read again.
        const quint64 carga = ++eu->_geracao;
        // Called directly because carregar() would empty the list, show the large spinner and
        // clear _slugEmAndamento too early.
        co_await eu->_carregar(carga);
        if (recarregar) co_await recarregar();
    } catch (...) {
        // A refused disconnection is said here rather than lost.
        aviso = idioma::t(u"Não consegui"_s) + u": "_s + componentes::fraseDaFalha(std::current_exception());
    }
    // The number taken at the start no longer matches after the reload above, so the end goes by
    // _visivel instead.
    if (!eu || !eu->_visivel) co_return;
    if (aviso) eu->_avisar(*aviso);
    eu->_slugEmAndamento.reset();
    eu->_redesenhar();
}

// Shows exactly one of three things, tested in this order: the spinner, the error, the rows.
// Callers set the fields first and call this afterwards.
void ConectoresOficiais::_redesenhar() {
    while (QLayoutItem* item = _lista->takeAt(0)) {
        // Deleting a layout item leaves its widget alive, so the widget is taken away separately.
        // It may be the row whose button started this redraw.
        if (QWidget* w = item->widget()) componentes::tirarDaTela(w);
        delete item;
    }
    const tema::Cores& c = tema::atual().cores();
    if (_carregando) {
        QWidget* g = componentes::girador(22, 2.5);
        g->setObjectName(u"conectores-carregando"_s);
        _lista->addWidget(g, 0, Qt::AlignHCenter);
        return;
    }
    if (_erro) {
        QLabel* l = componentes::textoSimples(
            _erro->isEmpty() ? idioma::t(u"Não consegui carregar os conectores agora."_s) : *_erro,
            tema::Papel::corpo, c.naSuperficieVariante);
        l->setObjectName(u"conectores-erro"_s);
        l->setWordWrap(true);
        _lista->addWidget(l);
        return;
    }
    for (const Json& x : std::as_const(_conectores))
        _lista->addWidget(_linha(x));
}

QWidget* ConectoresOficiais::_linha(const Json& x) {
    const tema::Cores& c = tema::atual().cores();
    const QString slug = textoDe(x, "slug");
    const QString nome = textoDe(x, "nome");
    const QString descricao = textoDe(x, "descricao");
    // Name and description are captured as copies, as x refers to an entry of _conectores that the
    // next load replaces.
    auto* linha = new Tocavel([this, nome, descricao] {
        QList<dialogos_da_gaveta::BotaoDoDialogo> botoes;
        botoes.append({idioma::t(u"Fechar"_s), std::nullopt, u"fechar"_s, true});
        // The values go in as parameters because a coroutine copies those into its own frame.
        // Captures would live in the lambda object, which is gone when this statement ends, while
        // the dialog is still open.
        assincrono::soltar(
            [](QWidget* w, QString n, QString d,
               QList<dialogos_da_gaveta::BotaoDoDialogo> b) -> QCoro::Task<> {
                co_await dialogos_da_gaveta::perguntar(w, n, d, b);
            }(this, nome, descricao, botoes),
            u"[conectores] "_s);
    });
    linha->setObjectName(u"conector-"_s + slug);
    linha->setCursor(Qt::PointingHandCursor);
    auto* h = new QHBoxLayout(linha);
    h->setContentsMargins(tema::espaco::p, tema::espaco::xs, tema::espaco::p, tema::espaco::xs);
    h->setSpacing(tema::espaco::m);
    // The logo comes from the program's own assets only; the slug never names a file on disk.
    QLabel* logo = nullptr;
    QPixmap imagem;
    if (const auto bytes = recursos::bytesDoAsset(u"assets/conectores/"_s + slug + u".png"_s);
        bytes && imagem.loadFromData(*bytes)) {
        logo = new QLabel;
        // The proportions are kept inside the 28 px square: a 56 by 28 image becomes 28 by 14.
        logo->setPixmap(imagem.scaled(28, 28, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        logo->setFixedSize(28, 28);
    } else {
        // Used both when there is no asset for the slug and when its bytes do not load as an
        // image.
        logo = componentes::iconeFixo(u"blocos"_s, c.primaria, 28);
    }
    logo->setAccessibleName(nome);
    h->addWidget(logo);
    const bool conectado = sim(x, "conectado");
    const bool esteEmAndamento = _slugEmAndamento && *_slugEmAndamento == slug;
    auto* textos = new QVBoxLayout;
    textos->setSpacing(0);
    QLabel* titulo = componentes::textoSimples(nome, tema::Papel::tituloDeLista, c.naSuperficie);
    // The name comes from the server, so any markup in it is shown as plain characters.
    titulo->setTextFormat(Qt::PlainText);
    textos->addWidget(titulo);
    QLabel* estado = componentes::textoSimples(esteEmAndamento && !conectado
                                                   ? idioma::t(u"Aguardando a autorização no navegador…"_s)
                                               : conectado ? idioma::t(u"Conectado"_s)
                                                           : idioma::t(u"Disponível"_s),
                                               tema::Papel::subtituloDeLista, c.naSuperficieVariante);
    estado->setObjectName(u"conector-estado"_s);
    textos->addWidget(estado);
    h->addLayout(textos, 1);
    if (esteEmAndamento) {
        QWidget* g = componentes::girador(20, 2);
        g->setObjectName(u"conector-girador"_s);
        h->addWidget(g);
    } else {
        QPushButton* b =
            componentes::botao(conectado ? idioma::t(u"Desconectar"_s) : idioma::t(u"Conectar"_s));
        b->setObjectName(u"conector-acao"_s);
        // While another connector is being worked on, the button stays visible but cannot be
        // pressed.
        b->setEnabled(!_slugEmAndamento);
        // The click acts on the state the row was drawn with; a new list brings new rows and new
        // connections.
        connect(b, &QPushButton::clicked, this, [this, slug, conectado] {
            assincrono::soltar(conectado ? desconectar(slug) : conectar(slug), u"[conectores] "_s);
        });
        h->addWidget(b);
    }
    return linha;
}
