/*
 * Draws a report of inbox figures as cards, charts and rows, and saves the same report as a csv or
 * pdf file. A change of period or filter sets a field and starts a load; query() turns those
 * fields into the parameters that loads and exports send. carregar() keeps the answer in _resposta
 * and has _redesenhar() rebuild the page from it, while _pedido numbers the loads so a late answer
 * is dropped. Until a first answer exists, a centred spinner or error takes the page's place. The
 * coroutines check a QPointer after waiting, because the widget may be gone by then.
 */
#include "ui/mensagens/relatorio_mensagens.h"

#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "mensagens/atendente/atendente_estado.h"
#include "plataforma/recursos.h"
#include "ui/arquivos/visualizador_de_imagens.h"
#include "ui/base/componentes.h"
#include "ui/base/esvaziar.h"
#include "ui/base/fluxo.h"
#include "ui/base/tema.h"
#include "ui/graficos/graficos.h"
#include "ui/mensagens/aviso_mensagens.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// A null value counts as absent, so the readers below need a single test and fall back in the same
// way for a missing key and for an explicit null.
const Json* campo(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    return v && !v->is_null() ? v : nullptr;
}

QString textoDe(const Json& o, const char* chave) {
    const Json* v = campo(o, chave);
    return v ? json::formaDeTexto(*v) : QString();
}

// A number as the server sent it; 0 when absent.
QString numero(const Json& o, const char* chave) {
    const Json* v = campo(o, chave);
    return v ? json::formaDeTexto(*v) : u"0"_s;
}

// Chart heights need a real number, so a value sent as text counts as 0 here, while numero() would
// print that same text.
double real(const Json& o, const char* chave) {
    const Json* v = campo(o, chave);
    return v && v->is_number() ? v->get<double>() : 0.0;
}

// Unlike real(), this keeps absence apart from zero: a missing time reaches tempo() as nullopt and
// shows a dash, while a real 0 shows "0 s".
std::optional<double> segundos(const Json& o, const char* chave) {
    const Json* v = campo(o, chave);
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
}

// Elements that are not objects are dropped, and a missing or non-array value gives an empty list,
// so callers can read fields of the items and skip a block by testing isEmpty().
QList<Json> objetos(const Json& o, const char* chave) {
    QList<Json> r;
    if (const Json* v = campo(o, chave); v && v->is_array())
        for (const Json& e : *v)
            if (e.is_object()) r << e;
    return r;
}

QString t(const char16_t* texto) {
    return idioma::t(QString::fromUtf16(texto));
}

// Only letters, digits, "-" and "_" of a server text reach a file name.
QString limpo(const QString& texto) {
    // isLetterOrNumber() also accepts accented letters and digits of other scripts, hence the test
    // for codes below 128. For example, "a/b.é9" becomes "ab9": the slash and the dot are gone, so
    // the text cannot form a path. The result is cut at 40 characters.
    QString r;
    for (const QChar ch : texto)
        if ((ch.isLetterOrNumber() && ch.unicode() < 128) || ch == u'-' || ch == u'_') r += ch;
    return r.left(40);
}

} // namespace

// Rounds twice: first to whole seconds, which picks the unit, then to minutes. 59.4 gives "59 s",
// 59.5 becomes 60 and gives "1 min", 89 gives "1 min" and 90 gives "2 min". An infinite or
// not-a-number value gets the same dash as an absent one, since converting it to qint64 would be
// undefined.
QString RelatorioDeMensagens::tempo(const std::optional<double>& s) {
    if (!s || !std::isfinite(*s)) return u"–"_s;
    const double inteiro = std::round(*s);
    if (inteiro < 60) return u"%1 s"_s.arg(qint64(inteiro));
    return u"%1 min"_s.arg(qint64(std::round(inteiro / 60.0)));
}

// Without an answer both dates are empty and a csv export is named "lumora-mensagens--.csv". The
// kind is appended as given, so it must be a plain extension; the buttons pass "csv" or "pdf".
QString RelatorioDeMensagens::nomeDoArquivo(const std::optional<Json>& r, const QString& tipo) {
    const Json o = r && r->is_object() ? *r : Json::object();
    return u"lumora-mensagens-"_s + limpo(textoDe(o, "de")) + u'-' + limpo(textoDe(o, "ate")) + u'.' + tipo;
}

RelatorioDeMensagens::RelatorioDeMensagens(std::function<SessaoDeMensagens()> sessao, QWidget* pai)
    : QWidget(pai), _sessao(std::move(sessao)) {
    setObjectName(u"atendente-relatorio-aba"_s);
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    _centro = new QWidget;
    auto* centro = new QVBoxLayout(_centro);
    centro->setAlignment(Qt::AlignCenter);
    raiz->addWidget(_centro, 1);
    QScrollArea* rolagem = componentes::paginaRolavel(_coluna, 980);
    rolagem->setObjectName(u"atendente-relatorio"_s);
    _rolagem = rolagem;
    _coluna->setSpacing(12);
    raiz->addWidget(rolagem, 1);
    // Drawn once before loading, so the spinner shows while the first request is under way.
    // carregar() redraws by itself when it has something new to show.
    _redesenhar();
    assincrono::soltar(carregar(), u"[atendente] relatorio: "_s);
}

// An empty id means no restriction, and its parameter is left out instead of sent empty. With 30
// days and one agent chosen the query holds just "dias" and "agente".
MensagensApi::Consulta RelatorioDeMensagens::query() const {
    MensagensApi::Consulta q{{u"dias"_s, QString::number(_dias)}};
    if (!_conta.isEmpty()) q.append({u"conta"_s, _conta});
    if (!_agente.isEmpty()) q.append({u"agente"_s, _agente});
    if (!_membro.isEmpty()) q.append({u"membro"_s, _membro});
    return q;
}

void RelatorioDeMensagens::escolherPeriodo(int dias) {
    _dias = dias;
    assincrono::soltar(carregar(), u"[atendente] relatorio: "_s);
}

// An unknown filter name changes no field but still reloads. Filters combine: setting one leaves
// the other two as they were.
void RelatorioDeMensagens::escolherFiltro(const QString& filtro, const QString& id) {
    if (filtro == u"conta") _conta = id;
    if (filtro == u"agente") _agente = id;
    if (filtro == u"membro") _membro = id;
    assincrono::soltar(carregar(), u"[atendente] relatorio: "_s);
}

QCoro::Task<> RelatorioDeMensagens::carregar() {
    QPointer<RelatorioDeMensagens> eu(this);
    // A slower answer of an earlier period or filter never replaces a newer one.
    const quint64 meu = ++_pedido;
    try {
        // query() is read as the request is made, so the request carries the choices of this load
        // even if a filter changes while it waits. If load 4 is still waiting when load 5 starts,
        // _pedido is 5 and load 4 leaves at the check below without touching the page.
        const Json r = co_await MensagensApi::pedir(_sessao ? _sessao() : MensagensApi::capturarSessao(),
                                                    u"GET"_s, u"/atendente/relatorio"_s, std::nullopt,
                                                    query(), MensagensApi::kPrazoPadraoMs);
        if (!eu || meu != _pedido) co_return;
        _resposta = r;
        _erro.reset();
    } catch (...) {
        // An outdated load's failure is dropped as well, or it would set an error over a newer
        // load's result.
        if (!eu || meu != _pedido) co_return;
        _erro = mensagens_api::textoDoErroDeMensagens(std::current_exception());
        // A later failure keeps the figures on screen as they were.
        if (_resposta) co_return;
    }
    _redesenhar();
}

// tipo is taken by value because the coroutine still needs it after its first wait, when a
// caller's reference could be gone.
QCoro::Task<> RelatorioDeMensagens::exportar(QString tipo) {
    QPointer<RelatorioDeMensagens> eu(this);
    const QString nome = nomeDoArquivo(_resposta, tipo);
    // A private folder of this export (0700): no one else's file is replaced or read.
    auto pasta =
        std::make_shared<QTemporaryDir>(QDir(QDir::tempPath()).filePath(u"lumora-mensagens-XXXXXX"_s));
    QString arquivo;
    try {
        const QByteArray bytes =
            co_await mensagens_api::baixarDeMensagens(u"/atendente/relatorio."_s + tipo, query());
        if (!eu) co_return;
        if (!pasta->isValid()) throw std::runtime_error("temporary folder");
        arquivo = QDir(pasta->path()).filePath(nome);
        QFile f(arquivo);
        // NewOnly refuses a file that already exists. Comparing the written count and then
        // flushing brings a full disk to light here, where it ends in the error notice, instead of
        // handing on a truncated file.
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly) || f.write(bytes) != bytes.size() ||
            !f.flush())
            throw std::runtime_error("write");
        f.close();
    } catch (...) {
        if (eu)
            visual_mensagens::avisarMensagens(
                eu, mensagens_api::textoDoErroDeMensagens(std::current_exception()));
        co_return;
    }
    if (!eu) co_return;
    // pasta lives in this coroutine's frame and removes the folder with its file when the
    // coroutine ends, so waiting here keeps the file in place while the call uses it.
    co_await visualizador_de_imagens::baixarArquivo(
        eu, arquivo, tipo == u"pdf" ? u"application/pdf"_s : u"text/csv"_s, nome);
}

void RelatorioDeMensagens::_redesenhar() {
    const tema::Cores& c = tema::atual().cores();
    QPointer<RelatorioDeMensagens> eu(this);
    // Exactly one of the two areas shows: the centred one until the first answer, the scrolling
    // one from then on, since _resposta is never cleared.
    _centro->setVisible(!_resposta);
    _rolagem->setVisible(_resposta.has_value());
    if (!_resposta) {
        componentes::esvaziar(static_cast<QVBoxLayout*>(_centro->layout()));
        QWidget* meio = nullptr;
        if (_erro) {
            QLabel* e = componentes::textoSimples(*_erro, tema::Papel::corpo, c.erro);
            e->setObjectName(u"relatorio-erro"_s);
            e->setWordWrap(true);
            e->setAlignment(Qt::AlignCenter);
            meio = e;
        } else {
            meio = componentes::girador(28, 3);
        }
        _centro->layout()->addWidget(meio);
        _centro->layout()->setAlignment(meio, Qt::AlignCenter);
        return;
    }
    componentes::esvaziar(_coluna);
    const Json& r = *_resposta;
    // A missing or mistyped group becomes an empty object, so the cards show 0 or a dash and the
    // filter lists hold just their first entry.
    const Json total =
        campo(r, "total") && campo(r, "total")->is_object() ? *campo(r, "total") : Json::object();
    const Json opcoes =
        campo(r, "opcoes") && campo(r, "opcoes")->is_object() ? *campo(r, "opcoes") : Json::object();

    // Period, filters and exports.
    auto* controles = new QWidget;
    auto* fluxo = new LayoutDeFluxo(8, 8, Qt::AlignLeft, controles);
    for (int dias : {7, 30, 90}) {
        auto* chip = new QPushButton(QString::number(dias) + u' ' + idioma::t(u"dias"_s));
        chip->setObjectName(u"relatorio-dias-"_s + QString::number(dias));
        chip->setCheckable(true);
        chip->setChecked(dias == _dias);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(u"QPushButton{border:1px solid %1;border-radius:14px;padding:4px "
                            u"12px;color:%2;background:transparent;}"
                            u"QPushButton:checked{background:%3;color:%4;border-color:%3;}"_s.arg(
                                tema::css(c.contorno), tema::css(c.naSuperficie),
                                tema::css(c.containerPrimario), tema::css(c.naContainerPrimario)));
        connect(chip, &QPushButton::clicked, this, [eu, dias] {
            if (eu) eu->escolherPeriodo(dias);
        });
        fluxo->addWidget(chip);
    }
    // nome is both the widget's name suffix and the filter name escolherFiltro() expects; opcoes
    // is the array to read in the answer's options and rotulo the field shown to the person.
    struct Filtro {
        const char* nome;
        const char16_t* todos;
        const char* opcoes;
        const char* rotulo;
        QString atual;
    };
    const Filtro filtros[] = {{"conta", u"Todas as contas", "contas", "apelido", _conta},
                              {"agente", u"Todos os agentes", "agentes", "nome", _agente},
                              {"membro", u"Toda a equipe", "membros", "nome", _membro}};
    for (const Filtro& f : filtros) {
        auto* escolha = new QComboBox;
        escolha->setObjectName(u"relatorio-filtro-"_s + QLatin1String(f.nome));
        escolha->addItem(t(f.todos), QString());
        for (const Json& o : objetos(opcoes, f.opcoes))
            escolha->addItem(textoDe(o, f.rotulo), textoDe(o, "id"));
        // findData() gives -1 for an id the answer does not list, and max() turns that into row 0,
        // the entry with the empty id.
        escolha->setCurrentIndex(std::max(0, escolha->findData(f.atual)));
        const QString nome = QString::fromLatin1(f.nome);
        // activated fires for a person's choice and not for setCurrentIndex(), so rebuilding the
        // page does not start another load.
        connect(escolha, &QComboBox::activated, this, [eu, escolha, nome](int i) {
            if (eu) eu->escolherFiltro(nome, i < 0 ? QString() : escolha->itemData(i).toString());
        });
        fluxo->addWidget(escolha);
    }
    for (const QString& tipo : {u"csv"_s, u"pdf"_s}) {
        QPushButton* b = componentes::botao(tipo.toUpper(), "texto");
        b->setObjectName(u"relatorio-"_s + tipo);
        b->setIcon(recursos::iconeDaInterface(tipo == u"csv" ? u"tabela"_s : u"documento"_s, c.primaria));
        connect(b, &QPushButton::clicked, this, [eu, tipo] {
            if (eu) assincrono::soltar(eu->exportar(tipo), u"[atendente] exportar: "_s);
        });
        fluxo->addWidget(b);
    }
    _coluna->addWidget(controles);

    // Figure cards.
    auto* cartoes = new QWidget;
    auto* linha = new LayoutDeFluxo(10, 10, Qt::AlignLeft, cartoes);
    const auto kpi = [&](const QString& chave, const QString& titulo, const QString& valor,
                         const QString& detalhe) {
        auto* k = new QFrame;
        k->setObjectName(u"relatorio-kpi-"_s + chave);
        k->setFixedWidth(170);
        // The selector names this frame because QLabel derives from QFrame: a plain QFrame rule
        // would also paint the labels inside. chave ends up in that selector, so it has to be a
        // simple word.
        k->setStyleSheet(u"QFrame#relatorio-kpi-%1{background:%2;border-radius:12px;}"_s.arg(
            chave, tema::css(c.containerMaisAlto)));
        auto* v = new QVBoxLayout(k);
        v->setContentsMargins(12, 10, 12, 10);
        v->setSpacing(2);
        v->addWidget(componentes::textoSimples(titulo, 12, c.naSuperficieVariante));
        QLabel* numeroDoCartao = componentes::textoSimples(valor, 22, c.naSuperficie, true);
        numeroDoCartao->setObjectName(u"relatorio-valor"_s);
        v->addWidget(numeroDoCartao);
        if (!detalhe.isEmpty()) {
            QLabel* d = componentes::textoSimples(detalhe, 11.5, c.naSuperficieVariante);
            d->setObjectName(u"relatorio-detalhe"_s);
            d->setWordWrap(true);
            v->addWidget(d);
        }
        linha->addWidget(k);
    };
    const QString ia = idioma::t(u"IA"_s), equipe = idioma::t(u"equipe"_s);
    kpi(u"conversas"_s, idioma::t(u"Conversas"_s), numero(r, "conversas"), {});
    kpi(u"recebidas"_s, idioma::t(u"Recebidas"_s), numero(total, "recebidas"),
        numero(total, "enviadas") + u' ' + idioma::t(u"enviadas"_s));
    kpi(u"ia"_s, idioma::t(u"Respondidas pela IA"_s), numero(total, "pct_ia") + u'%',
        equipe + u' ' + numero(total, "pct_humano") + u'%');
    kpi(u"resposta"_s, idioma::t(u"1ª resposta"_s), tempo(segundos(total, "tempo_1a_resposta_s")),
        ia + u' ' + tempo(segundos(total, "tempo_1a_ia_s")) + u" · "_s + equipe + u' ' +
            tempo(segundos(total, "tempo_1a_humano_s")));
    kpi(u"passagens"_s, idioma::t(u"Passadas para você"_s), numero(total, "passagens"), {});
    kpi(u"sugestoes"_s, idioma::t(u"Sugestões"_s), numero(total, "sugestoes"),
        numero(total, "sugestoes_usadas") + u' ' + idioma::t(u"usadas"_s));
    _coluna->addWidget(cartoes);

    const auto titulo = [&](const QString& texto) {
        _coluna->addWidget(
            componentes::textoSimples(texto, tema::Papel::tituloDeLista, c.naSuperficie, true));
    };
    if (const QList<Json> dias = objetos(r, "por_dia"); !dias.isEmpty()) {
        titulo(idioma::t(u"Enviadas por dia"_s));
        QList<Coluna> colunas;
        for (const Json& d : dias) {
            const QString dia = textoDe(d, "dia");
            // A day in the ten-character form YYYY-MM-DD is labelled with its last two digits,
            // since mid(8, 2) starts at the ninth character; a shorter text is shown whole. The
            // full text goes along as the last value.
            colunas << Coluna{dia.size() < 10 ? dia : dia.mid(8, 2),
                              {real(d, "enviadas_ia"), real(d, "enviadas_humano")},
                              dia};
        }
        auto* grafico = new GraficoColunas({ia, idioma::t(u"Equipe"_s)}, colunas, 150);
        grafico->setObjectName(u"relatorio-por-dia"_s);
        _coluna->addWidget(grafico);
    }
    if (const QList<Json> motivos = objetos(r, "passagens_por_motivo"); !motivos.isEmpty()) {
        titulo(idioma::t(u"Passadas para uma pessoa (motivo)"_s));
        QList<ItemRanking> itens;
        for (const Json& m : motivos)
            itens << ItemRanking{atendente_estado::rotuloDoMotivo(textoDe(m, "motivo")), real(m, "n")};
        auto* barras = new BarrasRanking(itens, 10);
        barras->setObjectName(u"relatorio-motivos"_s);
        _coluna->addWidget(barras);
    }
    const auto linhaCompacta = [&](const QString& chave, const QString& t1, const QString& t2) {
        auto* w = new QWidget;
        w->setObjectName(chave);
        auto* v = new QVBoxLayout(w);
        v->setContentsMargins(4, 2, 4, 2);
        v->setSpacing(0);
        QLabel* a = componentes::textoSimples(t1, tema::Papel::tituloDeLista, c.naSuperficie);
        a->setObjectName(u"relatorio-linha-titulo"_s);
        v->addWidget(a);
        QLabel* b = componentes::textoSimples(t2, tema::Papel::subtituloDeLista, c.naSuperficieVariante);
        b->setObjectName(u"relatorio-linha-subtitulo"_s);
        b->setWordWrap(true);
        v->addWidget(b);
        _coluna->addWidget(w);
    };
    struct Quebra {
        const char* lista;
        const char16_t* titulo;
        const char* rotulo;
    };
    for (const Quebra& q :
         {Quebra{"por_canal", u"Por canal", "canal_nome"}, Quebra{"por_conta", u"Por conta", "apelido"},
          Quebra{"por_agente", u"Por agente", "nome"}}) {
        const QList<Json> itens = objetos(r, q.lista);
        if (itens.isEmpty()) continue;
        titulo(t(q.titulo));
        int n = 0;
        // Items without "enviadas_humano" show "enviadas" as the team's count. An explicit 0 is
        // present, so it stays 0 and does not fall back.
        for (const Json& i : itens)
            linhaCompacta(
                QLatin1String(q.lista) + u'-' + QString::number(n++), textoDe(i, q.rotulo),
                idioma::t(u"recebidas"_s) + u' ' + numero(i, "recebidas") + u" · "_s + ia + u' ' +
                    numero(i, "enviadas_ia") + u" · "_s + equipe + u' ' +
                    (campo(i, "enviadas_humano") ? numero(i, "enviadas_humano") : numero(i, "enviadas")) +
                    u" · "_s + idioma::t(u"passagens"_s) + u' ' + numero(i, "passagens"));
    }
    if (const QList<Json> membros = objetos(r, "por_membro"); !membros.isEmpty()) {
        titulo(idioma::t(u"Por pessoa da equipe"_s));
        int n = 0;
        for (const Json& m : membros)
            linhaCompacta(u"por_membro-"_s + QString::number(n++),
                          textoDe(m, "id") == u"celular" ? idioma::t(u"Celular (app do WhatsApp)"_s)
                                                         : textoDe(m, "nome"),
                          idioma::t(u"enviadas"_s) + u' ' + numero(m, "enviadas") + u" · "_s +
                              idioma::t(u"1ª resposta"_s) + u' ' + tempo(segundos(m, "tempo_1a_resposta_s")));
    }
    QLabel* fim = componentes::textoSimples(
        idioma::t(u"Só contagens: o Lumora não guarda o texto das conversas."_s), 12, c.naSuperficieVariante);
    fim->setWordWrap(true);
    _coluna->addWidget(fim);
    _coluna->addStretch(1);
}
