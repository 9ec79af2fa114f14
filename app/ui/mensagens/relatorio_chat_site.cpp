/*
 * Draws the analytics page of one website chat and exports the same query as CSV. The period
 * chips, the two date boxes and the comparison switch hold the query; _query() turns them into
 * parameters for both _carregar() and _csv(). _carregar() stores either a report or an error text
 * and calls _redesenhar(), which rebuilds the figures from the members alone. Loads may overlap,
 * and a request counter lets only the newest one change the page. Both coroutines check that the
 * widget still exists after each wait before they touch a member.
 */
#include "ui/mensagens/relatorio_chat_site.h"

#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "ui/arquivos/visualizador_de_imagens.h"
#include "ui/base/componentes.h"
#include "ui/base/controles.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/mensagens/aviso_mensagens.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Periods offered as chips, in days. Each number also ends up in its chip's object name and in the
// "dias" parameter.
constexpr int kPeriodos[] = {7, 30, 90};

struct Metrica {
    const char* chave;
    const char16_t* rotulo;
};

// Rows of the figures, in screen order. `chave` is both the field read from "atual" and "anterior"
// and the end of the row's object name; `rotulo` is the text passed to the translation.
constexpr Metrica kMetricas[] = {
    {"conversas", u"Conversas"},
    {"visitantes", u"Visitantes"},
    {"resolvidas_ia", u"Resolvidas pela IA"},
    {"resolvidas_humano", u"Resolvidas por pessoas"},
    {"primeira_resposta_s", u"Primeira resposta (segundos)"},
    {"resolucao_s", u"Resolução (segundos)"},
    {"satisfacao", u"Satisfação (1 a 5)"},
    {"avaliacoes", u"Avaliações"},
    {"leads", u"Leads capturados"},
    {"mensagens", u"Mensagens"},
    {"passagens", u"Passagens para pessoa"},
};

// A value as the server sent it, as text without formatting; "—" when absent.
QString valorDe(const Json* grupo, const char* chave) {
    // The group is null until a first report arrives, or when the report lacks it, so this test
    // must come before the lookup. A zero is a value and is shown as such; only a missing or null
    // field becomes the dash.
    if (!grupo || !grupo->is_object()) return u"—"_s;
    const Json* v = json::campo(*grupo, chave);
    if (!v || v->is_null()) return u"—"_s;
    return json::formaDeTexto(*v);
}

// Unlike valorDe(), absence gives an empty string, since the result is used for the name, the id
// and the CSV text and a dash would pass for data.
QString textoDe(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    if (!v || v->is_null()) return {};
    return json::formaDeTexto(*v);
}

} // namespace

namespace chat_do_site {

// Keeps ASCII letters, digits, "-" and "_" and turns any other UTF-16 unit into "_", so no path
// separator from the id reaches the file name. For example "ab/12.é" gives
// "lumora-sitechat-ab_12__.csv": "é" is a letter but lies above 127. Different ids can give the
// same name.
QString nomeDoCsvDoChat(const QString& id) {
    QString limpo;
    for (const QChar c : id)
        if (c.isLetterOrNumber() && c.unicode() < 128)
            limpo += c;
        else if (c == u'-' || c == u'_')
            limpo += c;
        else
            limpo += u'_';
    // The cut to 80 characters keeps the whole name at 100 at most: 16 for the prefix and 4 for
    // the extension.
    return u"lumora-sitechat-"_s + limpo.left(80) + u".csv"_s;
}

// `chat` is taken by value and copied into the builder, so neither depends on the caller's object
// while the coroutine waits.
QCoro::Task<> abrirRelatorioDoChatSite(QWidget* contexto, Json chat) {
    largura::OpcoesDoPainel forma;
    forma.largura = 900;
    forma.altura = 1000;
    co_await largura::abrirPainel(
        contexto,
        [chat](largura::Painel& painel) -> QWidget* {
            auto* pagina = new RelatorioDoChatSite(chat);
            // The page asks to close through a signal and does not know its panel. The QPointer
            // covers a signal that arrives after the panel is gone.
            QPointer<largura::Painel> p(&painel);
            QObject::connect(pagina, &RelatorioDoChatSite::fechar, pagina, [p] {
                if (p) p->fechar();
            });
            return pagina;
        },
        forma);
}

} // namespace chat_do_site

// Takes the first key, in this order, that is present and not null. {"nome": null, "pagina": "/a",
// "id": 7} is labelled "/a"; the id is the last resort. An empty string counts as present and ends
// the search.
QString RelatorioDoChatSite::rotuloDoItem(const Json& item) {
    for (const char* chave : {"nome", "setor", "departamento", "pagina", "hora", "id"})
        if (const Json* v = json::campo(item, chave); v && !v->is_null()) return json::formaDeTexto(*v);
    return {};
}

// "conversas" wins over "total" even when it is 0, because only a missing or null field is passed
// over. An item with neither counts as "0".
QString RelatorioDoChatSite::contagemDoItem(const Json& item) {
    for (const char* chave : {"conversas", "total"})
        if (const Json* v = json::campo(item, chave); v && !v->is_null()) return json::formaDeTexto(*v);
    return u"0"_s;
}

// A chat that is not a JSON object is replaced by an empty one, so the field lookups always have
// an object to work on. The widgets are built first; the first redraw and the first load come last
// because they use them.
RelatorioDoChatSite::RelatorioDoChatSite(Json chat, QWidget* pai)
    : QWidget(pai), _chat(chat.is_object() ? std::move(chat) : Json::object()) {
    setObjectName(u"relatorio-do-chat-site"_s);
    const tema::Cores& c = tema::atual().cores();
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    QToolButton* voltar = componentes::botaoDeIcone(u"voltar"_s, idioma::t(u"Voltar"_s));
    voltar->setObjectName(u"relatorio-voltar"_s);
    connect(voltar, &QToolButton::clicked, this, &RelatorioDoChatSite::fechar);
    v->addWidget(componentes::barraDePagina(voltar, idioma::t(u"Relatório do site"_s)));
    // paginaRolavel() sets this pointer through its first argument; everything below the top bar
    // is added to that column.
    QVBoxLayout* coluna = nullptr;
    QScrollArea* rolagem = componentes::paginaRolavel(coluna, 900);
    v->addWidget(rolagem, 1);

    coluna->addWidget(
        componentes::textoSimples(textoDe(_chat, "nome"), tema::Papel::tituloDePagina, c.naSuperficie));
    auto* chips = new QHBoxLayout;
    chips->setSpacing(tema::espaco::xs + 2);
    const QString estilo =
        u"QPushButton { background: transparent; color: %1; border: 1px solid %2; border-radius: 8px;"
        " padding: 4px 10px; } QPushButton:checked { background: %3; color: %4; border-color: %3; }"_s.arg(
            tema::css(c.naSuperficieVariante), tema::css(c.contornoVariante),
            tema::css(c.containerSecundario), tema::css(c.naContainerSecundario));
    for (const int n : kPeriodos) {
        auto* chip = new QPushButton(idioma::t(u"{n} dias"_s).replace(u"{n}"_s, QString::number(n)));
        // _redesenhar() and _escolherPeriodo() recognise the chosen chip by comparing this name,
        // so a change here must be made there too.
        chip->setObjectName(u"relatorio-dias-"_s + QString::number(n));
        chip->setCheckable(true);
        chip->setChecked(n == _dias);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(estilo);
        // `clicked` is emitted for a user's click but not by setChecked(), so the redraw can set
        // the chips' marks without starting another load.
        connect(chip, &QPushButton::clicked, this, [this, n] { _escolherPeriodo(n); });
        chips->addWidget(chip);
        _chips << chip;
    }
    chips->addStretch();
    coluna->addLayout(chips);
    auto* datas = new QHBoxLayout;
    // The tuples carry the addresses of the two members, so one loop can create both boxes and
    // store them. _query() reads them later, so both must exist before the first load.
    for (auto [campo, nome, rotulo] : {std::tuple{&_desde, u"relatorio-desde"_s, u"Desde (AAAA-MM-DD)"_s},
                                       std::tuple{&_ate, u"relatorio-ate"_s, u"Até (AAAA-MM-DD)"_s}}) {
        auto* caixa = new QVBoxLayout;
        QLabel* r = componentes::rotulo(idioma::t(rotulo), "secundario");
        r->setTextFormat(Qt::PlainText);
        caixa->addWidget(r);
        *campo = new QLineEdit;
        (*campo)->setObjectName(nome);
        (*campo)->setAccessibleName(idioma::t(rotulo));
        (*campo)->setMaxLength(32);
        caixa->addWidget(*campo);
        datas->addLayout(caixa);
    }
    coluna->addLayout(datas);
    auto* linhaComparar = new QHBoxLayout;
    QLabel* rotuloComparar = componentes::rotulo(idioma::t(u"Comparar com período anterior"_s));
    linhaComparar->addWidget(rotuloComparar, 1);
    _interruptor = new Interruptor;
    _interruptor->setObjectName(u"relatorio-comparar"_s);
    _interruptor->setAccessibleName(idioma::t(u"Comparar com período anterior"_s));
    _interruptor->setCheckable(true);
    // Set before the signal is connected: a `toggled` emitted here would run _redesenhar() while
    // the progress bar and the figures' layout do not exist yet.
    _interruptor->setChecked(_comparar);
    connect(_interruptor, &QAbstractButton::toggled, this, [this](bool sim) {
        _comparar = sim;
        _redesenhar();
        assincrono::soltar(_carregar(), u"[mensagens] "_s);
    });
    linhaComparar->addWidget(_interruptor);
    coluna->addLayout(linhaComparar);
    auto* botoes = new QHBoxLayout;
    _aplicar = componentes::botao(idioma::t(u"Aplicar período"_s), "preenchido");
    _aplicar->setObjectName(u"relatorio-aplicar"_s);
    connect(_aplicar, &QPushButton::clicked, this,
            [this] { assincrono::soltar(_carregar(), u"[mensagens] "_s); });
    _exportar = componentes::botao(idioma::t(u"Exportar CSV"_s));
    _exportar->setObjectName(u"relatorio-exportar"_s);
    connect(_exportar, &QPushButton::clicked, this,
            [this] { assincrono::soltar(_csv(), u"[mensagens] "_s); });
    botoes->addWidget(_aplicar);
    botoes->addWidget(_exportar);
    botoes->addStretch();
    coluna->addLayout(botoes);
    auto* barra = new QProgressBar;
    barra->setObjectName(u"relatorio-carregando"_s);
    // Equal minimum and maximum make Qt show a busy indicator instead of a percentage.
    barra->setRange(0, 0);
    barra->setTextVisible(false);
    barra->setFixedHeight(4);
    _barra = barra;
    coluna->addWidget(_barra);
    auto* figuras = new QWidget;
    _figuras = new QVBoxLayout(figuras);
    _figuras->setContentsMargins(0, 0, 0, 0);
    _figuras->setSpacing(tema::espaco::xs);
    coluna->addWidget(figuras);
    QLabel* fim = componentes::textoSimples(
        idioma::t(u"Apenas contagens e tempos. O relatório não exporta texto das conversas."_s),
        tema::Papel::subtituloDeLista, c.naSuperficieVariante);
    fim->setWordWrap(true);
    coluna->addWidget(fim);
    coluna->addStretch();
    _redesenhar();
    assincrono::soltar(_carregar(), u"[mensagens] "_s);
}

// "dias" and "comparar" are sent every time, the dates only when not blank. With 30 days,
// comparison on and " 2024-01-01 " in the first box, the result is dias=30, comparar=1,
// desde=2024-01-01 and no "ate".
MensagensApi::Consulta RelatorioDoChatSite::_query() const {
    MensagensApi::Consulta q{{u"dias"_s, QString::number(_dias)},
                             {u"comparar"_s, _comparar ? u"1"_s : u"0"_s}};
    if (const QString d = _desde->text().trimmed(); !d.isEmpty()) q.append({u"desde"_s, d});
    if (const QString a = _ate->text().trimmed(); !a.isEmpty()) q.append({u"ate"_s, a});
    return q;
}

void RelatorioDoChatSite::_escolherPeriodo(int dias) {
    // Qt flips a checkable button before it emits `clicked`, so a click on the chosen chip has
    // already unchecked it; the loop puts the mark back.
    if (dias == _dias) {
        // The chosen chip again changes nothing and sends nothing.
        for (QPushButton* chip : std::as_const(_chips))
            chip->setChecked(chip->objectName() == u"relatorio-dias-"_s + QString::number(_dias));
        return;
    }
    _dias = dias;
    // Typed dates would otherwise go out together with the new period. They must be cleared before
    // _carregar(), which reads the boxes through _query().
    _desde->clear();
    _ate->clear();
    _redesenhar();
    assincrono::soltar(_carregar(), u"[mensagens] "_s);
}

QCoro::Task<> RelatorioDoChatSite::_carregar() {
    QPointer<RelatorioDoChatSite> vivo(this);
    // Only the two buttons are disabled during a load; the chips and the switch still work and can
    // start another. If load 5 is overtaken by load 6, the reply to 5 finds _pedido at 6 and is
    // dropped, whichever arrives first.
    const quint64 meu = ++_pedido;
    _carregando = true;
    _erro.clear();
    _redesenhar();
    const QString caminho = u"/site/"_s + MensagensApi::segmento(textoDe(_chat, "id")) + u"/analytics"_s;
    try {
        Json r = co_await MensagensApi::pedir(MensagensApi::capturarSessao(), u"GET"_s, caminho, std::nullopt,
                                              _query(), MensagensApi::kPrazoPadraoMs);
        // `vivo` is tested first because _pedido is a member and cannot be read once the widget is
        // destroyed. An overtaken load leaves before clearing _carregando, so the bar stays until
        // the newest load ends.
        if (!vivo || meu != _pedido) co_return;
        _relatorio = std::move(r);
    } catch (...) {
        if (!vivo || meu != _pedido) co_return;
        // _relatorio is left alone, so after a failed load the error appears above the figures of
        // the last report that arrived.
        _erro = mensagens_api::textoDoErroDeMensagens(std::current_exception());
    }
    _carregando = false;
    _redesenhar();
}

// Leaves _pedido and _carregando untouched: an export neither overtakes a load nor shows the
// progress bar. Failures are reported in a notice, not in the page's error line.
QCoro::Task<> RelatorioDoChatSite::_csv() {
    QPointer<RelatorioDoChatSite> vivo(this);
    const QString id = textoDe(_chat, "id");
    const QString caminho = u"/site/"_s + MensagensApi::segmento(id) + u"/analytics"_s;
    // Built before the wait, so later edits to the boxes do not affect this export.
    MensagensApi::Consulta q = _query();
    q.append({u"csv"_s, u"1"_s});
    // A private folder of this export (0700), so no one else's file is replaced or read and
    // two exports of one chat never share a file.
    auto pasta =
        std::make_shared<QTemporaryDir>(QDir(QDir::tempPath()).filePath(u"lumora-relatorio-XXXXXX"_s));
    QString arquivo;
    try {
        // The time limit here is one minute, in milliseconds, in place of the default that
        // _carregar() passes.
        const Json r = co_await MensagensApi::pedir(MensagensApi::capturarSessao(), u"GET"_s, caminho,
                                                    std::nullopt, q, 60'000);
        if (!vivo) co_return;
        const QString csv = textoDe(r, "csv");
        if (!pasta->isValid()) throw std::runtime_error("temporary folder");
        arquivo = QDir(pasta->path()).filePath(chat_do_site::nomeDoCsvDoChat(id));
        QFile f(arquivo);
        // write() returns the number of bytes, so an empty CSV gives 0 and passes; only a negative
        // result is an error. QFile buffers its output, so flush() is what brings a failed disk
        // write to light while the catch below can still report it.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(csv.toUtf8()) < 0 || !f.flush())
            throw std::runtime_error("write");
        f.close();
    } catch (...) {
        if (vivo)
            visual_mensagens::avisarMensagens(
                this, mensagens_api::textoDoErroDeMensagens(std::current_exception()));
        co_return;
    }
    if (!vivo) co_return;
    // `pasta` lives in this coroutine's frame, and QTemporaryDir deletes its folder when
    // destroyed. Awaiting the download keeps the file in place until that call has finished;
    // starting it without waiting would remove the file under it.
    co_await visualizador_de_imagens::baixarArquivo(this, arquivo, u"text/csv"_s,
                                                    chat_do_site::nomeDoCsvDoChat(id));
}

// Can be called at any moment after construction, since it discards the old rows and reads only
// the members. It sends nothing itself, so callers that change the query also start _carregar().
void RelatorioDoChatSite::_redesenhar() {
    const tema::Cores& c = tema::atual().cores();
    for (QPushButton* chip : std::as_const(_chips))
        chip->setChecked(chip->objectName() == u"relatorio-dias-"_s + QString::number(_dias));
    _aplicar->setEnabled(!_carregando);
    _exportar->setEnabled(!_carregando);
    _barra->setVisible(_carregando);
    // takeAt() gives up ownership of the layout item, and deleting an item does not delete its
    // widget, so the two are disposed of separately.
    while (QLayoutItem* item = _figuras->takeAt(0)) {
        if (QWidget* w = item->widget()) componentes::tirarDaTela(w);
        delete item;
    }
    if (!_erro.isEmpty()) {
        QLabel* erro = componentes::textoSimples(_erro, tema::Papel::corpo, c.erro);
        erro->setObjectName(u"relatorio-erro"_s);
        erro->setWordWrap(true);
        _figuras->addWidget(erro);
    }
    // Pointers into _relatorio, valid only during this redraw. Before the first report both are
    // null, and the metric rows are still drawn, with dashes.
    const Json* atual = _relatorio ? json::campo(*_relatorio, "atual") : nullptr;
    const Json* anterior = _relatorio ? json::campo(*_relatorio, "anterior") : nullptr;
    for (const Metrica& m : kMetricas) {
        auto* linha = new QWidget;
        linha->setObjectName(u"relatorio-"_s + QString::fromLatin1(m.chave));
        auto* h = new QHBoxLayout(linha);
        h->setContentsMargins(0, tema::espaco::xs, 0, tema::espaco::xs);
        h->addWidget(componentes::textoSimples(idioma::t(QString::fromUtf16(m.rotulo)), tema::Papel::corpo,
                                               c.naSuperficie),
                     1);
        auto* valores = new QVBoxLayout;
        valores->setSpacing(0);
        QLabel* valor = componentes::textoSimples(valorDe(atual, m.chave), tema::Papel::tituloDeLista,
                                                  c.naSuperficie, true);
        valor->setObjectName(u"valor"_s);
        valor->setAlignment(Qt::AlignRight);
        valores->addWidget(valor);
        // Follows the switch, not the report: when it is turned on, these lines appear at once,
        // using whatever "anterior" the report already held, until the new reply comes.
        if (_comparar) {
            QLabel* antes = componentes::textoSimples(idioma::t(u"Período anterior"_s) + u": "_s +
                                                          valorDe(anterior, m.chave),
                                                      tema::Papel::subtituloDeLista, c.naSuperficieVariante);
            antes->setObjectName(u"anterior"_s);
            antes->setAlignment(Qt::AlignRight);
            valores->addWidget(antes);
        }
        h->addLayout(valores);
        _figuras->addWidget(linha);
    }
    for (const auto& [chave, titulo] :
         {std::pair{"por_setor", u"Por setor"_s}, std::pair{"por_pagina", u"Por página"_s},
          std::pair{"por_hora", u"Por hora"_s}}) {
        QLabel* cabeca =
            componentes::textoSimples(idioma::t(titulo), tema::Papel::tituloDeLista, c.naSuperficie, true);
        cabeca->setContentsMargins(0, tema::espaco::m, 0, 0);
        _figuras->addWidget(cabeca);
        const Json* lista = _relatorio ? json::campo(*_relatorio, chave) : nullptr;
        // The heading is already in place, so a section whose list is missing or is not an array
        // shows its title with no rows.
        if (!lista || !lista->is_array()) continue;
        for (const Json& item : *lista) {
            if (!item.is_object()) continue;
            auto* linha = new QWidget;
            linha->setObjectName(u"relatorio-item-"_s + QString::fromLatin1(chave));
            auto* h = new QHBoxLayout(linha);
            h->setContentsMargins(0, 0, 0, 0);
            QLabel* r = componentes::textoSimples(rotuloDoItem(item), tema::Papel::corpo, c.naSuperficie);
            r->setObjectName(u"rotulo"_s);
            h->addWidget(r, 1);
            QLabel* n = componentes::textoSimples(contagemDoItem(item), tema::Papel::corpo, c.naSuperficie);
            n->setObjectName(u"contagem"_s);
            h->addWidget(n);
            _figuras->addWidget(linha);
        }
    }
}
