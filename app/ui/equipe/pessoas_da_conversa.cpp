/*
 * Shows who is in a conversation and lets a manager add, swap, remove or invite people, either as
 * a dialog or as a page. The list is drawn from _dados, the last server answer: carregar and mudar
 * store a new one and _redesenhar rebuilds the widgets from it. Membership changes go through
 * mudar as a small JSON body, while invites use a path built from the team id found in _dados.
 * Coroutines that use the screen after a wait first test a shared flag or a guarded pointer,
 * because the widget may be gone by then. Requests also depend on the account being the one
 * captured at construction. fechou is emitted once, by fechar or by the destructor, and whoever
 * opened the screen relies on it.
 */
#include "ui/equipe/pessoas_da_conversa.h"

#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/portas/contexto_da_conta_api.h"
#include "core/texto/idioma.h"
#include "equipe/caixa_equipe.h"
#include "equipe/conversa_gerenciavel.h"
#include "equipe/equipe_estado.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/dialogos_da_gaveta.h"
#include "ui/base/largura.h"
#include "ui/base/navegador.h"
#include "ui/base/tema.h"
#include "ui/conversa_entre_pessoas/tiques.h"
#include "ui/equipe/equipe_page.h"
#include "ui/equipe/foto_da_pessoa.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCoro/QCoroSignal>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace pessoas_da_conversa {

namespace {

// A missing field gives an empty string, so callers test for emptiness and need no null check.
QString textoNasPessoas(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    return v ? json::formaDeTexto(*v) : QString();
}

// Nothing but a JSON true counts. A missing field, the text "true" or the number 1 reads as false,
// so a permission flag is off unless the server clearly set it.
bool marcadoNasPessoas(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    return v && v->is_boolean() && v->get<bool>();
}

// Missing, non-numeric, non-finite and huge values all read as 0, so a caller can't tell them from
// a real 0.
qint64 numeroNasPessoas(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    if (!v || !v->is_number()) return 0;
    const double d = v->get<double>();
    // A double holds whole numbers exactly up to about 9.007e15. Staying below that keeps the cast
    // exact and within qint64; a fraction such as 3.7 is cut to 3.
    if (!std::isfinite(d) || std::abs(d) > 9.0e15) return 0;
    return qint64(d);
}

// Returns copies of the entries that are objects: [{...}, null, 5] gives one. The result doesn't
// depend on the source JSON staying alive.
QList<Json> mapasDe(const Json& o, const char* chave) {
    QList<Json> r;
    const Json* v = json::campo(o, chave);
    if (!v || !v->is_array()) return r;
    for (const Json& x : *v)
        if (x.is_object()) r << x;
    return r;
}

// Team and room ids are what the server hands out: anything else never enters a path.
bool idDoServidor(const QString& id) {
    // The whole string must match, so an empty id, uppercase letters, a slash, or 31 or 33 digits
    // are refused. Being static, the pattern is built once.
    static const QRegularExpression forma(QRegularExpression::anchoredPattern(u"[0-9a-f]{32}"_s));
    return forma.match(id).hasMatch();
}

} // namespace

// Free seats, where pending invites take one as well. A conversation that isn't `pessoal` gets
// 999, which passes the callers' tests as having room.
int cabem(const Json& dados) {
    if (!marcadoNasPessoas(dados, "pessoal")) return 999;
    // With a limit of 4, two people and one invite, one seat is left. The result can drop below
    // zero, for instance when the limit is missing and reads as 0, so callers compare with <= 0 or
    // >= 1 and not with == 0.
    return int(numeroNasPessoas(dados, "limite") - mapasDe(dados, "pessoas").size() -
               mapasDe(dados, "convites").size());
}

// Joins the role in the conversation and the role in the team, in that order, such as "Dono da
// conversa · Admin da equipe". The member label appears when neither applies.
QString papel(const Json& p) {
    QStringList r;
    if (textoNasPessoas(p, "papel_conversa") == u"dono") r << idioma::t(u"Dono da conversa"_s);
    const QString equipe = textoNasPessoas(p, "papel_equipe");
    if (equipe == u"dono") r << idioma::t(u"Dono da equipe"_s);
    if (equipe == u"admin") r << idioma::t(u"Admin da equipe"_s);
    if (r.isEmpty()) r << idioma::t(u"Membro"_s);
    return r.join(u" · "_s);
}

// `pessoal` is tested first and wins over `toda_equipe`. The number counts people without pending
// invites, so "2/4" can appear while cabem reports one free seat.
QString resumo(const Json& dados) {
    const qsizetype n = mapasDe(dados, "pessoas").size();
    if (marcadoNasPessoas(dados, "pessoal"))
        return QString::number(n) + u'/' + QString::number(numeroNasPessoas(dados, "limite")) + u' ' +
               idioma::t(u"pessoas"_s) + u" · "_s + idioma::t(u"cada pedido usa o limite de quem pediu"_s);
    if (marcadoNasPessoas(dados, "toda_equipe")) return idioma::t(u"A equipe toda vê esta conversa."_s);
    return QString::number(n) + u' ' + idioma::t(u"pessoas"_s) + u" · "_s +
           idioma::t(u"só elas veem esta conversa"_s);
}

// Opens the screen and finishes when it closes. The arguments are taken by value because they must
// last in the coroutine frame through the wait; the raw `contexto` is used just before it.
QCoro::Task<> abrirPessoasDaConversa(QWidget* contexto, Json sala,
                                     acoes_da_conversa::ServicosDasAcoes servicos) {
    if (!contexto) co_return;
    const QString id = textoNasPessoas(sala, "id");
    QWidget* janela = contexto->window();
    if (janela && janela->width() >= kLarguraDoDialogo) {
        // The builder captures by reference, which holds because id, sala and servicos sit in this
        // coroutine's frame, and the frame waits for the panel below.
        auto abrindo = largura::abrirPainel(
            contexto,
            [&](largura::Painel& painel) -> QWidget* {
                auto* tela = new PessoasDaConversa(id, sala, servicos, false);
                // fechou can also come from the screen's destructor, while the panel itself is
                // going away; the guarded pointer then turns the call into nothing.
                QPointer<largura::Painel> p(&painel);
                QObject::connect(tela, &PessoasDaConversa::fechou, &painel, [p] {
                    if (p) p->fechar(QVariant());
                });
                return tela;
            },
            largura::OpcoesDoPainel{480, 640, true});
        co_await std::move(abrindo);
        co_return;
    }
    Navegador* nav = Navegador::de(contexto);
    // Falls back to the current navigator when the widget isn't inside one; with neither, the call
    // ends without showing anything.
    if (!nav) nav = Navegador::atual();
    if (!nav) co_return;
    auto* tela = new PessoasDaConversa(id, sala, servicos, true);
    // Pushing could already destroy the page, so it is checked before waiting on its signal. The
    // destructor emits fechou too, so the wait also ends when the page is removed by something
    // other than fechar.
    QPointer<PessoasDaConversa> aberta(tela);
    nav->empurrar(tela);
    if (aberta) co_await qCoro(tela, &PessoasDaConversa::fechou);
}

// Packs the services into a function that opens this screen. The parameter is a copy, so clearing
// its field leaves the caller's services as they were.
std::function<QCoro::Task<>(QWidget*, Json)> abridor(acoes_da_conversa::ServicosDasAcoes servicos) {
    // The screen's own actions open no further people screen from inside it.
    servicos.abrirPessoas = {};
    // This lambda is not a coroutine itself: it passes servicos on by value, so the task doesn't
    // depend on the returned function object staying alive.
    return [servicos](QWidget* contexto, Json sala) {
        return abrirPessoasDaConversa(contexto, std::move(sala), servicos);
    };
}

} // namespace pessoas_da_conversa

using namespace pessoas_da_conversa;

// Captures the account, builds the fixed bar, draws once and then starts loading. With comoPagina
// there is a back button and the navigator removes the screen; without it there is a close button
// and the surrounding panel closes.
PessoasDaConversa::PessoasDaConversa(QString id, Json sala, acoes_da_conversa::ServicosDasAcoes servicos,
                                     bool comoPagina, QWidget* pai)
    : QWidget(pai), _id(std::move(id)), _sala(std::move(sala)), _servicos(std::move(servicos)),
      _comoPagina(comoPagina) {
    setObjectName(u"pessoas-da-conversa-tela"_s);
    const tema::Cores& c = tema::atual().cores();
    // Account id and generation are kept for the life of the screen; _mesmaConta compares later
    // captures with them.
    const ContextoDaContaApi::Captura conta = EquipeApi::contexto().capturar();
    _contaDaTela = conta.idDaConta;
    _geracaoDaTela = conta.geracao;
    // As a dialog it takes the height it may have; the list scrolls inside.
    if (!_comoPagina) setMinimumSize(440, 560);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#pessoas-da-conversa-tela { background: %1; }"_s.arg(tema::css(c.superficie)));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* barra = new QWidget(this);
    barra->setFixedHeight(52);
    auto* h = new QHBoxLayout(barra);
    h->setContentsMargins(8, 0, 8, 0);
    if (_comoPagina) h->addWidget(Navegador::botaoVoltar(this, u"pessoas-voltar"_s));
    QLabel* titulo = componentes::textoSimples(idioma::t(u"Pessoas da conversa"_s),
                                               tema::Papel::tituloDeLista, c.naSuperficie, true);
    titulo->setObjectName(u"pessoas-titulo"_s);
    titulo->setContentsMargins(_comoPagina ? 0 : 8, 0, 0, 0);
    h->addWidget(titulo, 1);
    _girador = componentes::girador(16, 2, c.primaria);
    _girador->setObjectName(u"pessoas-ocupado"_s);
    _girador->hide();
    h->addWidget(_girador);
    if (!_comoPagina) {
        QToolButton* fechar = componentes::botaoDeIcone(u"fechar"_s, idioma::t(u"Fechar"_s), barra);
        fechar->setObjectName(u"pessoas-fechar"_s);
        // The local button is also named `fechar` and hides the method, hence the explicit this->.
        connect(fechar, &QToolButton::clicked, this, [this] { this->fechar(); });
        h->addWidget(fechar);
    }
    col->addWidget(barra);
    col->addWidget(componentes::divisor(this));
    _corpo = new QVBoxLayout;
    _corpo->setContentsMargins(0, 0, 0, 0);
    col->addLayout(_corpo, 1);
    // Set before the first draw, so that a screen without an account shows this message instead of
    // a spinner and sends no request.
    if (_contaDaTela.isEmpty()) _erro = idioma::t(u"Entre na sua conta."_s);
    _redesenhar();
    // Started without waiting, after the spinner has been drawn; carregar redraws when the answer
    // arrives.
    if (!_contaDaTela.isEmpty()) assincrono::soltar(carregar(), u"[equipe] pessoas: "_s);
}

// Marks the flag first: suspended coroutines hold their own share of it and stop when they resume.
// It then emits fechou if fechar did not, so that a caller waiting on the signal isn't left
// hanging.
PessoasDaConversa::~PessoasDaConversa() {
    *_vivo = false;
    if (!_fechouEmitido) {
        _fechouEmitido = true;
        Q_EMIT fechou();
    }
}

// Can be called repeatedly. The flag is set before the signal, so a slot that calls back in
// returns at once. As a dialog, the signal itself closes the panel; as a page, the screen takes
// itself out of the navigator.
void PessoasDaConversa::fechar() {
    if (_fechouEmitido) return;
    _fechouEmitido = true;
    Q_EMIT fechou();
    if (_comoPagina)
        if (Navegador* nav = Navegador::de(this)) nav->retirar(this);
}

// False as well for a screen opened with no account. The same id with a different generation
// counts as another account, so answers requested under the earlier one are dropped.
bool PessoasDaConversa::_mesmaConta() const {
    const ContextoDaContaApi::Captura agora = EquipeApi::contexto().capturar();
    return !_contaDaTela.isEmpty() && agora.idDaConta == _contaDaTela && agora.geracao == _geracaoDaTela;
}

// isVisible is also false when a parent is hidden, so a covered or closed screen starts no change
// and shows no message.
bool PessoasDaConversa::_mostrada() const {
    return *_vivo && !_fechouEmitido && isVisible();
}

void PessoasDaConversa::_avisar(const QString& texto) const {
    // The message helper takes a widget it may change, while this method is const, hence the cast.
    if (_mostrada()) equipe_page::avisarEquipe(const_cast<PessoasDaConversa*>(this), texto);
}

// Puts _id in the path as it stands; carregar and mudar check it with idDoServidor before calling
// this.
QString PessoasDaConversa::_caminho() const {
    return u"/sala/"_s + _id + u"/pessoas"_s;
}

// Invites belong to the team, so this needs its id from the loaded data. It returns nothing while
// _dados is empty or the id is malformed. `resto` is appended unchecked, so the caller must check
// any id in it.
std::optional<QString> PessoasDaConversa::_caminhoDosConvites(const QString& resto) const {
    const QString equipe = _dados ? textoNasPessoas(*_dados, "equipe_id") : QString();
    if (!idDoServidor(equipe)) return std::nullopt;
    return u"/"_s + equipe + u"/convites"_s + resto;
}

// Describes the conversation for the shared actions: fields from the last answer replace those
// given at opening. The id is written last, so an id in the answer can't take the place of the one
// this screen was opened for.
Json PessoasDaConversa::_salaDaAcao() const {
    Json r = _sala.is_object() ? _sala : Json::object();
    if (_dados)
        for (auto it = _dados->begin(); it != _dados->end(); ++it)
            r[it.key()] = it.value();
    r["id"] = json::js(_id);
    return r;
}

// Fetches the current state and redraws. It is used for the first load and after an e-mail invite
// or a cancelled one, whose answers don't carry the new list.
QCoro::Task<> PessoasDaConversa::carregar() {
    if (!_mesmaConta()) co_return;
    // A malformed id sends no request, but gets its text from the same function as a server error.
    if (!idDoServidor(_id)) {
        _erro = equipe_page::textoDoErroDaEquipe(std::runtime_error("id da sala"));
        _redesenhar();
        co_return;
    }
    // The coroutine's own share of the flag: `this` may be deleted during the wait, and the flag
    // must still be readable then.
    const std::shared_ptr<bool> vivo = _vivo;
    try {
        auto pedindo = EquipeApi::pedir("GET", _caminho());
        const Json r = co_await std::move(pedindo);
        // *vivo has to come first, as _mesmaConta reads members that are gone once the screen is
        // deleted.
        if (!*vivo || !_mesmaConta()) co_return;
        _dados = r;
        _erro.reset();
    } catch (...) {
        if (!*vivo || !_mesmaConta()) co_return;
        // Earlier data stays in place. _redesenhar shows the error just while there is no data, so
        // a failed reload leaves the old list on screen.
        _erro = equipe_page::textoDoErroDaEquipe(std::current_exception());
    }
    _redesenhar();
}

// Sends one change and takes the answer as the new state, so nothing is altered locally
// beforehand. If the screen is hidden, the account changed or the id is malformed, it returns
// without a word; callers that arrive here from a dialog rely on these checks.
QCoro::Task<> PessoasDaConversa::mudar(Json corpo) {
    if (!_mostrada() || !_mesmaConta() || !idDoServidor(_id)) co_return;
    const std::shared_ptr<bool> vivo = _vivo;
    CaixaDaEquipe& caixa = _servicos.caixa;
    // The redraw turns on the spinner and disables the action controls while the request is out.
    _ocupado = true;
    _redesenhar();
    try {
        auto pedindo = EquipeApi::pedir("POST", _caminho(), std::move(corpo));
        const Json r = co_await std::move(pedindo);
        if (*vivo && _mesmaConta()) {
            // Runs after the server accepted the change; a request that throws skips it.
            caixa._reiniciar();
            // The answer says the user is no longer in the conversation. The screen closes and the
            // redraw below is skipped, as there is no list left to show.
            if (marcadoNasPessoas(r, "saiu")) {
                fechar();
                co_return;
            }
            _dados = r;
        }
    } catch (...) {
        // _dados is untouched on failure, so the redraw below brings the controls back to the last
        // known state, including a switch the user just flipped.
        if (*vivo && _mesmaConta()) _avisar(equipe_page::textoDoErroDaEquipe(std::current_exception()));
    }
    // Tested again because it is reached after success and failure alike, and the screen may have
    // gone during the request.
    if (*vivo && _mesmaConta()) {
        _ocupado = false;
        _redesenhar();
    }
}

// Lets the user tick several people and sends them as one change, {"entrar": [id, id]}. The free
// seats are counted before the picker opens.
QCoro::Task<> PessoasDaConversa::adicionar() {
    if (!_dados) co_return;
    const int livres = cabem(*_dados);
    if (livres <= 0) {
        _avisar(idioma::t(u"Uma conversa compartilhada tem até 4 pessoas."_s));
        co_return;
    }
    const bool pessoal = marcadoNasPessoas(*_dados, "pessoal");
    const std::shared_ptr<bool> vivo = _vivo;
    auto escolhendo = escolher(idioma::t(u"Adicionar pessoas"_s), true,
                               pessoal ? std::optional<int>(livres) : std::nullopt);
    const std::optional<QStringList> ids = co_await std::move(escolhendo);
    // No value means the picker was cancelled, an empty list that it was confirmed with nothing
    // ticked; neither sends a request.
    if (!*vivo || !ids || ids->isEmpty()) co_return;
    Json lista = Json::array();
    for (const QString& i : *ids)
        lista.push_back(json::js(i));
    co_await mudar(Json{{"entrar", lista}});
}

// Swaps one person for another in a single request. The number of people stays the same, so no
// seat is counted and no cap is passed.
QCoro::Task<> PessoasDaConversa::substituir(Json pessoa) {
    const std::shared_ptr<bool> vivo = _vivo;
    auto escolhendo = escolher(idioma::t(u"Substituir"_s) + u' ' + textoNasPessoas(pessoa, "nome") + u' ' +
                                   idioma::t(u"por"_s) + u"…"_s,
                               false, std::nullopt);
    const std::optional<QStringList> ids = co_await std::move(escolhendo);
    if (!*vivo || !ids || ids->isEmpty()) co_return;
    // Sends {"trocar": {"de": old id, "para": new id}}. first() relies on the empty-list test
    // above.
    co_await mudar(Json{
        {"trocar", Json{{"de", json::js(textoNasPessoas(pessoa, "id"))}, {"para", json::js(ids->first())}}}});
}

// Asks first, then sends the id. `pessoa` is a copy, so it survives a redraw of the list while the
// question is open.
QCoro::Task<> PessoasDaConversa::remover(Json pessoa) {
    const std::shared_ptr<bool> vivo = _vivo;
    auto confirmando = acoes_da_conversa::confirmarNaEquipe(
        this, idioma::t(u"Remover"_s),
        idioma::t(u"A pessoa perde o acesso na hora. O que ela já escreveu continua na conversa."_s),
        idioma::t(u"Remover"_s) + u' ' + textoNasPessoas(pessoa, "nome") + u'?', true);
    const bool sim = co_await std::move(confirmando);
    if (!sim || !*vivo) co_return;
    // Json::array keeps a single id a list; plain braces would leave the library to choose the
    // JSON type from the contents.
    co_await mudar(Json{{"tirar", Json::array({json::utf8(textoNasPessoas(pessoa, "id"))})}});
}

// Sends {"dono": id} after confirmation. The new owner appears once mudar has stored the answer,
// and the menus then follow the new `dono` and `pode_gerenciar`.
QCoro::Task<> PessoasDaConversa::passarPosse(Json pessoa) {
    const std::shared_ptr<bool> vivo = _vivo;
    auto confirmando = acoes_da_conversa::confirmarNaEquipe(
        this, idioma::t(u"Passar a posse"_s),
        idioma::t(u"A pessoa vira dona da conversa: escolhe o modelo e decide quem entra e quem sai. Você "
                  u"continua nela."_s),
        idioma::t(u"Passar a conversa para"_s) + u' ' + textoNasPessoas(pessoa, "nome") + u'?');
    const bool sim = co_await std::move(confirmando);
    if (!sim || !*vivo) co_return;
    co_await mudar(Json{{"dono", json::js(textoNasPessoas(pessoa, "id"))}});
}

QCoro::Task<> PessoasDaConversa::todaAEquipe(bool ligar) {
    co_await mudar(ligar ? Json{{"todos", true}} : Json{{"tirar", Json::array()}});
}

// Creates an invite link and puts it on the clipboard. It checks the seats and the team id first,
// so a full conversation causes no request.
QCoro::Task<> PessoasDaConversa::convidarPorLink() {
    if (!_mostrada() || !_mesmaConta() || !_dados) co_return;
    if (cabem(*_dados) <= 0) {
        _avisar(idioma::t(u"Uma conversa compartilhada tem até 4 pessoas."_s));
        co_return;
    }
    const std::optional<QString> caminho = _caminhoDosConvites();
    if (!caminho) {
        _avisar(equipe_page::textoDoErroDaEquipe(std::runtime_error("id da equipe")));
        co_return;
    }
    const std::shared_ptr<bool> vivo = _vivo;
    try {
        // 72 hours are the 3 days promised in the message below; the two must change together.
        auto pedindo = EquipeApi::pedir("POST", *caminho, Json{{"link", true}, {"horas", 72}});
        const Json r = co_await std::move(pedindo);
        // Keeps the clipboard untouched if the screen closed or the account changed during the
        // request.
        if (!*vivo || !_mesmaConta()) co_return;
        QGuiApplication::clipboard()->setText(textoNasPessoas(r, "link"));
        _avisar(idioma::t(u"Link copiado. Vale por 3 dias."_s));
    } catch (...) {
        if (*vivo && _mesmaConta()) _avisar(equipe_page::textoDoErroDaEquipe(std::current_exception()));
    }
}

// Asks for an address and sends the invite. Seats are checked before the dialog opens, so nobody
// types an address for a full conversation.
QCoro::Task<> PessoasDaConversa::convidarPorEmail() {
    if (!_mostrada() || !_mesmaConta() || !_dados) co_return;
    if (cabem(*_dados) <= 0) {
        _avisar(idioma::t(u"Uma conversa compartilhada tem até 4 pessoas."_s));
        co_return;
    }
    const std::shared_ptr<bool> vivo = _vivo;
    dialogos_da_gaveta::PedidoDeTexto pedido;
    pedido.titulo = idioma::t(u"Convidar por e-mail"_s);
    pedido.rotulo = idioma::t(u"E-mail da pessoa"_s);
    pedido.rotuloOk = idioma::t(u"Convidar"_s);
    pedido.chaveDoCampo = u"pessoas-email"_s;
    pedido.chaveDoOk = u"pessoas-email-ok"_s;
    auto pedindo = dialogos_da_gaveta::pedirTexto(this, std::move(pedido));
    const std::optional<QString> texto = co_await std::move(pedindo);
    // After the dialog the screen and the account are checked again. Cancelling and entering just
    // spaces both end here.
    if (!*vivo || !texto || texto->trimmed().isEmpty() || !_mesmaConta()) co_return;
    // Built after the wait, so it uses the team id from the data as it is now.
    const std::optional<QString> caminho = _caminhoDosConvites();
    if (!caminho) {
        _avisar(equipe_page::textoDoErroDaEquipe(std::runtime_error("id da equipe")));
        co_return;
    }
    try {
        auto enviando = EquipeApi::pedir("POST", *caminho, Json{{"email", json::js(texto->trimmed())}});
        co_await std::move(enviando);
        if (!*vivo || !_mesmaConta()) co_return;
        _avisar(idioma::t(u"Convite enviado."_s));
    } catch (...) {
        if (*vivo && _mesmaConta()) _avisar(equipe_page::textoDoErroDaEquipe(std::current_exception()));
        // Leaves here so that a failed invite doesn't reload the list.
        co_return;
    }
    // The reload brings in the new pending invite, which also takes a seat in cabem.
    co_await carregar();
}

// The id goes into the path, so it gets the same check as room and team ids; a malformed one ends
// the call quietly.
QCoro::Task<> PessoasDaConversa::cancelarConvite(QString id) {
    if (!_mesmaConta() || !idDoServidor(id)) co_return;
    const std::optional<QString> caminho = _caminhoDosConvites(u"/"_s + id);
    if (!caminho) co_return;
    const std::shared_ptr<bool> vivo = _vivo;
    try {
        auto apagando = EquipeApi::pedir("DELETE", *caminho);
        co_await std::move(apagando);
    } catch (...) {
        if (*vivo && _mesmaConta()) _avisar(equipe_page::textoDoErroDaEquipe(std::current_exception()));
        co_return;
    }
    // Reloading removes the row and gives the seat back, since cabem counts pending invites.
    if (*vivo && _mesmaConta()) co_await carregar();
}

// Opens a picker over the candidates of the last answer. It returns no value when cancelled or
// when there is nobody to pick, and a list otherwise, which may be empty if several were allowed
// and none was ticked. The candidates are copied first, so a reload meanwhile doesn't change the
// open list.
QCoro::Task<std::optional<QStringList>> PessoasDaConversa::escolher(QString titulo, bool varios,
                                                                    std::optional<int> limite) {
    const QList<Json> candidatos = _dados ? mapasDe(*_dados, "candidatos") : QList<Json>{};
    if (candidatos.isEmpty()) {
        _avisar(_dados && marcadoNasPessoas(*_dados, "pessoal")
                    ? idioma::t(u"Ninguém conhecido para adicionar. Convide por e-mail ou link."_s)
                    : idioma::t(u"Todo mundo da equipe já está nesta conversa."_s));
        co_return std::nullopt;
    }
    // Shared by the tick handlers and the confirm button, which run long after the builder below
    // has returned.
    auto escolhidos = std::make_shared<QStringList>();
    auto abrindo = largura::abrirPainel(
        this,
        [&](largura::Painel& painel) -> QWidget* {
            const tema::Cores& c = tema::atual().cores();
            QPointer<largura::Painel> p(&painel);
            auto* w = new QWidget;
            w->setObjectName(u"pessoas-escolher"_s);
            auto* col = new QVBoxLayout(w);
            col->setContentsMargins(20, 18, 20, 16);
            QLabel* t = componentes::textoSimples(titulo, tema::Papel::tituloDeDialogo, c.naSuperficie, true);
            t->setWordWrap(true);
            col->addWidget(t);
            auto* rolar = new QScrollArea(w);
            rolar->setWidgetResizable(true);
            rolar->setFrameShape(QFrame::NoFrame);
            rolar->setFixedWidth(380);
            auto* lista = new QWidget;
            auto* v = new QVBoxLayout(lista);
            v->setContentsMargins(0, 0, 0, 0);
            QList<QCheckBox*> caixas;
            // At the cap, unticked boxes are disabled while ticked ones stay enabled and can be
            // undone. With a limit of 2, the second tick locks the rest and removing one opens
            // them again. Without a limit the boxes stay enabled.
            const auto ajustar = [escolhidos, limite](const QList<QCheckBox*>& todas) {
                for (QCheckBox* cb : todas)
                    cb->setEnabled(cb->isChecked() || !limite || escolhidos->size() < *limite);
            };
            for (const Json& cand : candidatos) {
                const QString id = textoNasPessoas(cand, "id");
                FotoDaPessoa::Dados f{textoNasPessoas(cand, "nome"),
                                      textoNasPessoas(cand, "foto"),
                                      id,
                                      {},
                                      32,
                                      marcadoNasPessoas(cand, "online"),
                                      std::nullopt};
                // One pick: the whole row is the button.
                QWidget* linha = varios ? new QWidget : new QPushButton;
                auto* h = new QHBoxLayout(linha);
                h->setContentsMargins(varios ? 0 : 8, 4, 8, 4);
                h->setSpacing(10);
                if (varios) {
                    auto* cb = new QCheckBox(linha);
                    cb->setObjectName(u"pessoas-escolher-"_s + id);
                    caixas << cb;
                    h->addWidget(cb);
                    // Connected before the handler that calls ajustar. Qt runs slots in connection
                    // order, so the count is already up to date when the cap is checked.
                    QObject::connect(cb, &QCheckBox::toggled, cb, [escolhidos, id](bool sim) {
                        if (sim && !escolhidos->contains(id)) *escolhidos << id;
                        if (!sim) escolhidos->removeAll(id);
                    });
                } else {
                    auto* b = static_cast<QPushButton*>(linha);
                    b->setObjectName(u"pessoas-escolher-"_s + id);
                    b->setFlat(true);
                    b->setCursor(Qt::PointingHandCursor);
                    b->setAccessibleName(f.nome);
                    b->setMinimumHeight(44);
                    QObject::connect(b, &QPushButton::clicked, b, [p, id] {
                        // A click both picks and closes, so the single-pick form has no confirm
                        // button. The id travels as a list of one to give both forms the same
                        // result type.
                        if (p) p->fechar(QVariant(QStringList{id}));
                    });
                }
                auto* av = new FotoDaPessoa(f);
                // Photo and name let the mouse through; otherwise they would cover parts of the
                // row button and swallow its clicks.
                av->setAttribute(Qt::WA_TransparentForMouseEvents);
                h->addWidget(av);
                QLabel* nome = componentes::textoSimples(f.nome, 13.5, c.naSuperficie);
                nome->setAttribute(Qt::WA_TransparentForMouseEvents);
                h->addWidget(nome, 1);
                v->addWidget(linha);
            }
            // Ticking re-checks every box against the cap.
            for (QCheckBox* cb : caixas)
                QObject::connect(cb, &QCheckBox::toggled, cb, [ajustar, caixas] { ajustar(caixas); });
            ajustar(caixas);
            v->addStretch();
            rolar->setWidget(lista);
            col->addWidget(rolar, 1);
            auto* botoes = new QHBoxLayout;
            botoes->addStretch();
            QPushButton* cancelar = componentes::botao(idioma::t(u"Cancelar"_s));
            cancelar->setObjectName(u"pessoas-escolher-cancelar"_s);
            QObject::connect(cancelar, &QPushButton::clicked, cancelar, [p] {
                // Closes with no value, which escolher tells apart from confirming an empty list.
                if (p) p->fechar(std::nullopt);
            });
            botoes->addWidget(cancelar);
            if (varios) {
                QPushButton* ok = componentes::botao(idioma::t(u"Adicionar"_s), "preenchido");
                ok->setObjectName(u"pessoas-escolher-ok"_s);
                QObject::connect(ok, &QPushButton::clicked, ok, [p, escolhidos] {
                    if (p) p->fechar(QVariant(*escolhidos));
                });
                botoes->addWidget(ok);
            }
            col->addLayout(botoes);
            return w;
        },
        largura::OpcoesDoPainel{440, 560, true});
    const std::optional<QVariant> r = co_await std::move(abrindo);
    if (!r) co_return std::nullopt;
    co_return r->toStringList();
}

// Builds one row with photo, name, role and presence, plus a menu button if `gerencia` is set. It
// reads _dados for the owner and _ocupado for the button, so a row shows the state at the time of
// drawing.
QWidget* PessoasDaConversa::_linhaDaPessoa(const Json& p, bool gerencia) {
    const tema::Cores& c = tema::atual().cores();
    const QString id = textoNasPessoas(p, "id");
    auto* linha = new QWidget;
    linha->setObjectName(u"pessoas-linha-"_s + id);
    auto* h = new QHBoxLayout(linha);
    h->setContentsMargins(16, 6, 8, 6);
    h->setSpacing(12);
    const bool online = marcadoNasPessoas(p, "online");
    h->addWidget(new FotoDaPessoa(
        {textoNasPessoas(p, "nome"), textoNasPessoas(p, "foto"), id, {}, 38, online, std::nullopt}));
    auto* col = new QVBoxLayout;
    col->setSpacing(1);
    // The screen's own account is shown as "Você" instead of by name.
    const bool minha = id == _contaDaTela;
    QLabel* nome = componentes::textoSimples(minha ? idioma::t(u"Você"_s) : textoNasPessoas(p, "nome"), 14,
                                             c.naSuperficie, true);
    nome->setObjectName(u"pessoas-nome"_s);
    col->addWidget(nome);
    QString sub = papel(p);
    // Being online hides the last-seen text. A missing or zero `visto_em` adds nothing, so the
    // line ends with the role.
    if (online)
        sub += u" · "_s + idioma::t(u"online"_s);
    else if (const qint64 visto = numeroNasPessoas(p, "visto_em"); visto > 0)
        sub += u" · "_s + tiques::textoDoVistoPorUltimo(visto);
    QLabel* s = componentes::textoSimples(sub, 12, c.naSuperficieVariante);
    s->setObjectName(u"pessoas-papel"_s);
    s->setWordWrap(true);
    // Room for two lines and no more, so a long role text can't make the row grow.
    s->setMaximumHeight(s->fontMetrics().lineSpacing() * 2 + 2);
    col->addWidget(s);
    h->addLayout(col, 1);
    const QString dono = _dados ? textoNasPessoas(*_dados, "dono") : QString();
    // The owner's row has no menu even for a manager; ownership is changed from another person's
    // row.
    if (gerencia && id != dono) {
        QToolButton* menu = componentes::botaoDeIcone(u"pontos"_s, idioma::t(u"Mais opções"_s), linha);
        menu->setObjectName(u"pessoas-menu-"_s + id);
        menu->setEnabled(!_ocupado);
        QPointer<PessoasDaConversa> eu(this);
        // Copies p, because _dados may be replaced while the row exists. `menu` can be a raw
        // pointer as it is the sender of the click; its lower left corner places the menu right
        // below the button.
        connect(menu, &QToolButton::clicked, this, [eu, p, menu] {
            if (eu) eu->_menuDaPessoa(p, menu->mapToGlobal(menu->rect().bottomLeft()));
        });
        h->addWidget(menu);
    }
    return linha;
}

// Offers the changes for one person and runs the chosen one. Each `valor` is compared as text
// further down, so an entry renamed here must be renamed there too.
void PessoasDaConversa::_menuDaPessoa(const Json& p, QPoint global) {
    const bool minha = textoNasPessoas(p, "id") == _contaDaTela;
    SecaoDoMenu s;
    const auto item = [](const QString& rotulo, const char* valor, const char* icone, bool perigo) {
        ItemDoMenu i;
        i.rotulo = rotulo;
        i.valor = QString::fromLatin1(valor);
        i.icone = QString::fromLatin1(icone);
        i.perigo = perigo;
        i.chave = u"pessoas-menu-"_s + QString::fromLatin1(valor);
        return i;
    };
    s.itens << item(idioma::t(u"Substituir por…"_s), "substituir", "atualizar", false);
    s.itens << item(idioma::t(u"Passar a posse"_s), "posse", "chave", false);
    // The user's own row has no remove entry, but can still be swapped or be given ownership.
    if (!minha) s.itens << item(idioma::t(u"Remover da conversa"_s), "remover", "lixeira", true);
    QPointer<PessoasDaConversa> eu(this);
    // The coroutine lambda captures nothing and gets its data as parameters. Captures would die
    // with the temporary lambda at the end of this statement, while parameters stay in the
    // coroutine frame.
    assincrono::soltar(
        [](QPointer<PessoasDaConversa> eu, QPoint global, QList<SecaoDoMenu> secoes,
           Json p) -> QCoro::Task<> {
            auto abrindo = menuComSecoes(eu, global, std::move(secoes));
            const std::optional<QVariant> r = co_await std::move(abrindo);
            // Ends when the menu was dismissed or the screen was destroyed while it was open.
            if (!r || !eu) co_return;
            const QString v = r->toString();
            if (v == u"substituir")
                co_await eu->substituir(p);
            else if (v == u"posse")
                co_await eu->passarPosse(p);
            else if (v == u"remover")
                co_await eu->remover(p);
        }(eu, global, {s}, p),
        u"[equipe] pessoas, menu: "_s);
}

// Rebuilds everything under the bar from _dados, _erro and _ocupado. Whoever changes one of these
// has to call it, since no widget is updated in place.
void PessoasDaConversa::_redesenhar() {
    const tema::Cores& c = tema::atual().cores();
    _girador->setVisible(_ocupado);
    if (_conteudo) {
        _corpo->removeWidget(_conteudo);
        _conteudo->hide();
        // Out of the tree at once (nobody finds the old rows), deleted once its events are over.
        _conteudo->setParent(nullptr);
        _conteudo->deleteLater();
    }
    // Before the first answer there is either an error text or a spinner; once data has arrived
    // this branch isn't taken again.
    if (!_dados) {
        auto* w = new QWidget(this);
        auto* v = new QVBoxLayout(w);
        v->addStretch();
        if (_erro) {
            QLabel* e = componentes::textoSimples(*_erro, 13.5, c.naSuperficieVariante);
            e->setObjectName(u"pessoas-erro"_s);
            e->setWordWrap(true);
            e->setAlignment(Qt::AlignCenter);
            v->addWidget(e);
        } else {
            v->addWidget(componentes::girador(28, 3, c.primaria), 0, Qt::AlignCenter);
        }
        v->addStretch();
        _conteudo = w;
        _corpo->addWidget(w);
        w->show();
        return;
    }
    // A reference into _dados, valid for this call alone. Handlers that outlive the call capture
    // copies or the guarded pointer instead.
    const Json& d = *_dados;
    const bool conta = _mesmaConta();
    const bool gerencia = marcadoNasPessoas(d, "pode_gerenciar");
    const bool pessoal = marcadoNasPessoas(d, "pessoal");
    QString tipo = textoNasPessoas(d, "tipo");
    // The answer may leave the type out; the conversation given at opening fills in.
    if (tipo.isEmpty()) tipo = textoNasPessoas(_sala, "tipo");
    const int livres = cabem(d);
    QPointer<PessoasDaConversa> eu(this);
    // Turns a function that starts a coroutine into a click handler: it tests the guarded pointer,
    // passes on the plain one and doesn't wait for the task.
    const auto rodar = [eu](auto f) {
        return [eu, f] {
            if (eu) assincrono::soltar(f(eu.data()), u"[equipe] pessoas: "_s);
        };
    };

    auto* rolar = new QScrollArea(this);
    rolar->setObjectName(u"pessoas-da-conversa"_s);
    rolar->setWidgetResizable(true);
    rolar->setFrameShape(QFrame::NoFrame);
    rolar->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* lista = new QWidget;
    auto* v = new QVBoxLayout(lista);
    v->setContentsMargins(0, 10, 0, 16);
    v->setSpacing(2);
    QLabel* r = componentes::textoSimples(resumo(d), 12, c.naSuperficieVariante);
    r->setObjectName(u"pessoas-resumo"_s);
    r->setWordWrap(true);
    r->setContentsMargins(16, 0, 16, 8);
    v->addWidget(r);

    // Adds one full-width action row. It captures by reference and is called just within this
    // method; `f` is what lives on in the connection.
    const auto linhaDeAcao = [&](const QString& chave, const QString& icone, const QString& titulo,
                                 const QString& sub, bool ativa, std::function<void()> f,
                                 bool perigo = false) {
        auto* b = new QToolButton(lista);
        b->setObjectName(chave);
        b->setAutoRaise(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setEnabled(ativa);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        const QColor tinta = perigo ? c.erro : c.primaria;
        b->setIcon(recursos::iconeDaInterface(icone, tinta));
        b->setIconSize(QSize(20, 20));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // A subtitle becomes a second line of the button text, which is why the minimum height
        // below goes from 42 to 52. Ampersands are doubled after joining, so both lines are
        // covered.
        b->setText(QString(sub.isEmpty() ? titulo : QString(titulo + u"\n"_s + sub)).replace(u'&', u"&&"_s));
        b->setMinimumHeight(sub.isEmpty() ? 42 : 52);
        b->setStyleSheet(u"QToolButton { color: %1; text-align: left; padding: 0 16px; border: none; }"
                         u"QToolButton:hover { background: %2; } QToolButton:disabled { color: %3; }"_s.arg(
                             tema::css(tinta), tema::css(c.hover), tema::css(c.naSuperficieVariante)));
        connect(b, &QToolButton::clicked, this, std::move(f));
        v->addWidget(b);
        return b;
    };

    // Stopping the share is offered for a `pessoal` conversation of type "ia" when sharing is on
    // and the server allows this user to stop it.
    if (tipo == u"ia" && pessoal && marcadoNasPessoas(d, "compartilhamento_ativo") &&
        marcadoNasPessoas(d, "pode_parar_compartilhar"))
        linhaDeAcao(u"pessoas-parar-compartilhar"_s, u"parar"_s, idioma::t(u"Parar de compartilhar"_s), {},
                    !_ocupado && conta, [eu] {
                        // The account is checked again on the click, as the enabled state dates
                        // from the last redraw.
                        if (!eu || !eu->_mesmaConta()) return;
                        // As in the person menu, the guarded pointer is a parameter so that it
                        // lives in the coroutine frame.
                        assincrono::soltar(
                            [](QPointer<PessoasDaConversa> eu) -> QCoro::Task<> {
                                auto parando = acoes_da_conversa::pararCompartilhamento(eu, eu->_salaDaAcao(),
                                                                                        eu->_servicos);
                                const bool ok = co_await std::move(parando);
                                // Closes after a successful stop, provided the screen is still
                                // there and shown; if the action didn't go through, it stays open.
                                if (ok && eu && eu->_mostrada()) eu->fechar();
                            }(eu),
                            u"[equipe] pessoas, parar: "_s);
                    });
    // The counterpart for conversations that aren't `pessoal`: a manager can take one of type "ia"
    // out of the team.
    if (tipo == u"ia" && !pessoal && gerencia)
        linhaDeAcao(u"pessoas-remover-equipe"_s, u"grupos"_s, idioma::t(u"Remover da equipe"_s), {},
                    !_ocupado && conta, [eu] {
                        if (!eu || !eu->_mesmaConta()) return;
                        assincrono::soltar(acoes_da_conversa::executarAcaoDaConversa(
                                               eu, u"tirar"_s, eu->_salaDaAcao(), eu->_servicos, {},
                                               [eu] {
                                                   // This callback runs later, so it tests the pointer
                                                   // again before closing.
                                                   if (eu && eu->_mostrada()) eu->fechar();
                                               }),
                                           u"[equipe] pessoas, tirar: "_s);
                    });
    // The whole-team switch makes sense for neither `pessoal` conversations nor groups, so both
    // are left out.
    if (gerencia && !pessoal && tipo != u"grupo") {
        auto* linha = new QWidget(lista);
        auto* h = new QHBoxLayout(linha);
        h->setContentsMargins(16, 6, 16, 6);
        auto* textos = new QVBoxLayout;
        textos->addWidget(componentes::textoSimples(idioma::t(u"Toda a equipe"_s), 14, c.naSuperficie, true));
        QLabel* sub = componentes::textoSimples(
            idioma::t(u"Desligue para escolher quem vê, pessoa por pessoa."_s), 12, c.naSuperficieVariante);
        sub->setWordWrap(true);
        textos->addWidget(sub);
        h->addLayout(textos, 1);
        auto* chave = new QCheckBox(linha);
        chave->setObjectName(u"pessoas-toda-equipe"_s);
        // Shows the server's state. If a change fails, the redraw in mudar builds the switch from
        // the unchanged data and so puts it back.
        chave->setChecked(marcadoNasPessoas(d, "toda_equipe"));
        chave->setEnabled(!_ocupado);
        // clicked reacts to the user alone; toggled would also fire when code sets the state.
        connect(chave, &QCheckBox::clicked, this, [eu](bool sim) {
            if (eu) assincrono::soltar(eu->todaAEquipe(sim), u"[equipe] pessoas, equipe toda: "_s);
        });
        h->addWidget(chave);
        v->addWidget(linha);
    }
    if (gerencia) {
        // Free seats are shown just for a `pessoal` conversation, held between 0 and 9 because
        // cabem can be negative. Elsewhere cabem is 999, so the row is enabled unless a change is
        // running.
        linhaDeAcao(u"pessoas-adicionar"_s, u"pessoas"_s, idioma::t(u"Adicionar pessoas"_s),
                    pessoal
                        ? idioma::t(u"Cabem mais"_s) + u' ' + QString::number(std::clamp(livres, 0, 9)) + u'.'
                        : QString(),
                    !_ocupado && livres >= 1, rodar([](PessoasDaConversa* t) { return t->adicionar(); }));
        // Inviting by e-mail or link exists just for `pessoal` conversations. Both rows share one
        // condition: no change running, the same account and a free seat.
        if (pessoal) {
            const bool pode = !_ocupado && conta && livres >= 1;
            linhaDeAcao(u"pessoas-convidar-email"_s, u"email"_s,
                        idioma::t(u"Convidar alguém de fora por e-mail"_s), {}, pode,
                        rodar([](PessoasDaConversa* t) { return t->convidarPorEmail(); }));
            linhaDeAcao(u"pessoas-convidar-link"_s, u"link"_s, idioma::t(u"Copiar link de convite"_s), {},
                        pode, rodar([](PessoasDaConversa* t) { return t->convidarPorLink(); }));
        }
        v->addWidget(componentes::divisor(lista));
    }
    for (const Json& p : mapasDe(d, "pessoas"))
        v->addWidget(_linhaDaPessoa(p, gerencia));
    // The heading and rows for pending invites are left out when there are none. Everyone sees the
    // invites, but the cancel button needs `gerencia`.
    const QList<Json> convites = mapasDe(d, "convites");
    if (!convites.isEmpty()) {
        QLabel* t =
            componentes::textoSimples(idioma::t(u"Convites pendentes"_s), 12.5, c.naSuperficieVariante, true);
        t->setContentsMargins(16, 12, 16, 4);
        v->addWidget(t);
        for (const Json& cv : convites) {
            const QString id = textoNasPessoas(cv, "id");
            auto* linha = new QWidget(lista);
            linha->setObjectName(u"pessoas-convite-"_s + id);
            auto* h = new QHBoxLayout(linha);
            h->setContentsMargins(16, 4, 8, 4);
            h->addWidget(componentes::iconeFixo(u"email"_s, c.naSuperficieVariante, 18));
            h->addWidget(componentes::textoSimples(textoNasPessoas(cv, "email"), 13.5, c.naSuperficie), 1);
            if (gerencia) {
                QToolButton* x =
                    componentes::botaoDeIcone(u"fechar"_s, idioma::t(u"Cancelar convite"_s), linha);
                x->setObjectName(u"pessoas-cancelar-convite-"_s + id);
                x->setEnabled(!_ocupado && conta);
                // The handler copies the id, as the invite entry it came from is gone after this
                // method returns.
                connect(x, &QToolButton::clicked, this, [eu, id] {
                    if (eu) assincrono::soltar(eu->cancelarConvite(id), u"[equipe] pessoas, convite: "_s);
                });
                h->addWidget(x);
            }
            v->addWidget(linha);
        }
    }
    // Takes up the spare height so that a short list stays at the top.
    v->addStretch();
    rolar->setWidget(lista);
    // Remembered so that the next redraw can take this tree out before building another.
    _conteudo = rolar;
    _corpo->addWidget(rolar);
    rolar->show();
}
