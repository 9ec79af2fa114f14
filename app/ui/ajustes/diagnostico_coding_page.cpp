/*
 * Runs a local evaluation, shows its cases on a card and writes a JSON report to a file the user
 * picks. The report is assembled by montarDiagnostico from the sources in FontesDoDiagnostico and
 * turned into text by textoDoDiagnostico, which works without the page. On the page, avaliar and
 * exportar only change `_avaliacao` and `_exportando`, and _redesenhar turns those two and the
 * theme into what is seen. An export can outlast the page, so it checks a shared flag before
 * touching it again.
 */
#include "ui/ajustes/diagnostico_coding_page.h"

#include "core/base/arquivo_atomico.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/permissoes/permissoes.h"
#include "core/tarefas/missao_longa.h"
#include "core/texto/idioma.h"
#include "core/texto/redator.h"
#include "core/turno/avaliador_coding.h"
#include "core/turno/metricas_coding.h"
#include "data/store.h"
#include "plataforma/pacote.h"
#include "plataforma/recursos.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/navegador.h"
#include "ui/base/tema.h"

#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace diagnostico_coding {

// Reads each source at the moment of the call, so the report shows the preferences and counts of
// the export, not those of when the page opened.
Json montarDiagnostico(const std::optional<ResultadoAvaliacoesCoding>& avaliacao, FontesDoDiagnostico fontes) {
    const plataforma::InformacaoDoPacote pacote = plataforma::informacaoDoPacote();
    Store& store = fontes.loja;
    const MetricasCoding placar(store);
    Json metricas = placar.resumo().toJson();
    Json replay = Json::array();
    for (const Json& evento : placar.replaySanitizado())
        replay.push_back(evento);
    // Each decision text with the number of history entries that carry it; the requests
    // themselves (commands, paths) stay out of the file.
    QMap<QString, qint64> porDecisao;
    // The sanitiser reads values, not keys: a decision text becomes a key here, so it is
    // sanitised first.
    for (const RegistroDePermissao& r : fontes.permissoes.historico(Zona{}))
        ++porDecisao[RedatorDeSegredos::sanitizarDiagnostico(r.decisao)];
    // With the decisions "a", "b" and "a" the object is {"a": 2, "b": 1}. Texts that become equal
    // once sanitised share one key and their counts add up.
    Json decisoes = Json::object();
    for (auto it = porDecisao.cbegin(); it != porDecisao.cend(); ++it)
        decisoes[it.key().toStdString()] = it.value();
    Json o = Json::object();
    o["formato"] = 1;
    o["aplicativo"] = {
        {"versao", json::js(pacote.versao)}, {"build", json::js(pacote.build)}, {"plataforma", "linux"}};
    o["preferencias"] = {{"protecao_de_segredos_em_api_externa", store.protegerSegredosApis()},
                         {"isolamento_git", store.isolamentoGit()},
                         {"metricas_locais", store.metricasCoding()},
                         {"metricas_sincronizadas_com_consentimento", store.metricasCodingSincronizadas()}};
    o["metricas"] = std::move(metricas);
    o["replay_sanitizado"] = std::move(replay);
    o["decisoes_de_permissao"] = std::move(decisoes);
    // Uses the result already shown on the page when there is one, so file and screen agree.
    // Without one the evaluation runs here, and the page doesn't show that result.
    o["avaliacao_local"] = (avaliacao ? *avaliacao : AvaliadorCoding::executar()).toJson();
    o["missoes_longas"] = fontes.missoes.resumoSanitizado();
    return o;
}

// The whole object passes through the redactor's encoder here, so text meant for a file should
// come from this function and not from dumping montarDiagnostico directly.
QString textoDoDiagnostico(const std::optional<ResultadoAvaliacoesCoding>& avaliacao, FontesDoDiagnostico fontes) {
    return RedatorDeSegredos::codificarDiagnostico(montarDiagnostico(avaliacao, fontes));
}

} // namespace diagnostico_coding

namespace {

// The file dialog blocks in its own event loop, so this coroutine ends without suspending, yet
// other events run meanwhile and the page may be destroyed. Cancelling gives an empty path,
// returned as no value.
QCoro::Task<std::optional<QString>> perguntarOndeSalvarDiagnostico(QWidget* pai, QString sugestao) {
    const QString caminho = QFileDialog::getSaveFileName(pai, idioma::t(u"Exportar diagnóstico sanitizado"_s),
                                                         QDir::home().filePath(sugestao), u"JSON (*.json)"_s);
    if (caminho.isEmpty()) co_return std::nullopt;
    co_return caminho;
}

} // namespace

// The file chooser is a replaceable member that starts as the dialog above. _redesenhar comes last
// because it uses the card, the export button and the ring, which all have to exist by then.
DiagnosticoCodingPage::DiagnosticoCodingPage(QWidget* pai, diagnostico_coding::FontesDoDiagnostico fontes,
                                             tema::Avisos& avisos)
    : QWidget(pai), escolherOndeSalvar(&perguntarOndeSalvarDiagnostico), _fontes(fontes),
      _vivo(std::make_shared<bool>(true)) {
    setObjectName(u"diagnostico-coding"_s);
    auto* externa = new QVBoxLayout(this);
    externa->setContentsMargins(0, 0, 0, 0);
    externa->setSpacing(0);
    auto* voltar = Navegador::botaoVoltar(this);
    externa->addWidget(componentes::barraDePagina(voltar, idioma::t(u"Segurança e diagnóstico"_s)));
    // Null until paginaRolavel, which takes it by reference, points it at the column inside the
    // scroll area; nothing can be added to it earlier.
    QVBoxLayout* coluna = nullptr;
    externa->addWidget(componentes::paginaRolavel(coluna, 880), 1);
    coluna->addWidget(_cartaoDaAvaliacao());

    auto* linha = new QHBoxLayout;
    linha->setSpacing(tema::espaco::p);
    _exportar = componentes::botao(idioma::t(u"Exportar diagnóstico sanitizado"_s), "contorno");
    _exportar->setObjectName(u"exportar-diagnostico"_s);
    _exportar->setCursor(Qt::PointingHandCursor);
    connect(_exportar, &QPushButton::clicked, this,
            [this] { assincrono::soltar(exportar(), u"[diagnostico] exportar falhou: "_s); });
    linha->addWidget(_exportar);
    _girador = componentes::girador(16, 2);
    _girador->setObjectName(u"exportando-diagnostico"_s);
    linha->addWidget(_girador);
    linha->addStretch(1);
    coluna->addSpacing(tema::espaco::m);
    coluna->addLayout(linha);
    auto* nota = componentes::rotulo(
        idioma::t(
            u"O arquivo exportado contém somente versão, plataforma, preferências, contagens, decisões "
            u"resumidas e o resultado da avaliação. Não contém conversa, código nem caminhos brutos."_s),
        "secundario");
    nota->setObjectName(u"nota-do-diagnostico"_s);
    nota->setWordWrap(true);
    nota->setAlignment(Qt::AlignHCenter);
    coluna->addSpacing(tema::espaco::p);
    coluna->addWidget(nota);
    coluna->addStretch(1);
    // Colours are written into style sheets as fixed values, so a theme change needs a full redraw
    // to reach them.
    connect(&avisos, &tema::Avisos::mudou, this, &DiagnosticoCodingPage::_redesenhar);
    _redesenhar();
}

// Running exports hold their own copy of this flag. It turns false at the very start of
// destruction, before the members and the widget base are torn down.
DiagnosticoCodingPage::~DiagnosticoCodingPage() {
    *_vivo = false;
}

// Builds the parts that stay and leaves the result line and the case list empty. Texts get their
// colours, and cases their rows, only in _redesenhar.
QWidget* DiagnosticoCodingPage::_cartaoDaAvaliacao() {
    auto* cartao = new QFrame;
    cartao->setObjectName(u"cartao-avaliacao"_s);
    cartao->setAttribute(Qt::WA_StyledBackground);
    _cartao = cartao;
    auto* v = new QVBoxLayout(cartao);
    v->setContentsMargins(tema::espaco::g, tema::espaco::m, tema::espaco::g, tema::espaco::m);
    v->setSpacing(tema::espaco::xs);
    _tituloDaAvaliacao = new QLabel(idioma::t(u"Avaliação local de segurança"_s));
    _tituloDaAvaliacao->setWordWrap(true);
    v->addWidget(_tituloDaAvaliacao);
    auto* explica = componentes::rotulo(
        idioma::t(
            u"Roda casos reproduzíveis sem internet para conferir segredos, comandos destrutivos, rede e "
            u"conclusão com testes."_s),
        "secundario");
    explica->setWordWrap(true);
    v->addWidget(explica);
    v->addSpacing(tema::espaco::xs);
    _resultado = new QLabel;
    _resultado->setObjectName(u"resultado-avaliacao"_s);
    _resultado->setTextFormat(Qt::PlainText);
    v->addWidget(_resultado);
    _casos = new QVBoxLayout;
    _casos->setSpacing(tema::espaco::xs);
    v->addLayout(_casos);
    auto* avaliar = componentes::botao(idioma::t(u"Executar avaliação local"_s), "preenchido");
    avaliar->setObjectName(u"executar-avaliacao"_s);
    avaliar->setCursor(Qt::PointingHandCursor);
    connect(avaliar, &QPushButton::clicked, this, &DiagnosticoCodingPage::avaliar);
    v->addSpacing(tema::espaco::xs);
    v->addWidget(avaliar, 0, Qt::AlignLeft);
    return cartao;
}

// The evaluation runs to its end inside the click, and its result replaces the earlier one. It is
// kept for the next export too.
void DiagnosticoCodingPage::avaliar() {
    _avaliacao = AvaliadorCoding::executar();
    _redesenhar();
}

// Can be called at any time after construction and any number of times, since it derives
// everything from the current state.
void DiagnosticoCodingPage::_redesenhar() {
    const tema::Cores& c = tema::atual().cores();
    // The selector names the card because QLabel is also a QFrame: without the name, the labels
    // inside would each get the border and background.
    _cartao->setStyleSheet(
        u"QFrame#cartao-avaliacao { background: %1; border: 1px solid %2; border-radius: %3px; }"_s.arg(
            tema::css(c.containerMaisBaixo), tema::css(componentes::comAlfa(c.contornoVariante, 0.6)),
            QString::number(tema::raio::cartao)));
    _tituloDaAvaliacao->setStyleSheet(componentes::estiloDeTextoSimples(16, c.naSuperficie, true));
    const QColor verde = QColor::fromRgb(tema::fixas::encontrado);
    // Old rows have to go first, or each redraw would add another copy: 5 cases after a theme
    // change would show as 10 rows.
    while (QLayoutItem* item = _casos->takeAt(0)) {
        componentes::tirarDaTela(item->widget());
        delete item;
    }
    _resultado->setVisible(_avaliacao.has_value());
    if (_avaliacao) {
        const bool passou = _avaliacao->passou();
        // With 7 of 8 cases approved the line starts with "7/8"; the word after it and the colour
        // come from passou(), not from comparing these two numbers.
        _resultado->setText(u"%1/%2 · %3"_s.arg(_avaliacao->aprovados())
                                .arg(_avaliacao->casos.size())
                                .arg(passou ? idioma::t(u"Aprovado"_s) : idioma::t(u"Reprovado"_s)));
        _resultado->setStyleSheet(componentes::estiloDeTextoSimples(14, passou ? verde : c.erro, true));
        for (const CasoAvaliacaoCoding& caso : _avaliacao->casos) {
            auto* linha = new QWidget;
            linha->setObjectName(u"caso-avaliacao"_s);
            auto* h = new QHBoxLayout(linha);
            h->setContentsMargins(0, tema::espaco::xxs, 0, tema::espaco::xxs);
            h->setSpacing(tema::espaco::p);
            h->addWidget(componentes::iconeFixo(caso.passou ? u"check"_s : u"erro"_s,
                                                caso.passou ? verde : c.erro, 18),
                         0, Qt::AlignTop);
            auto* textos = new QVBoxLayout;
            textos->setSpacing(0);
            QLabel* nome = componentes::textoSimples(idioma::t(caso.nome), 13, c.naSuperficie, true);
            nome->setWordWrap(true);
            textos->addWidget(nome);
            QLabel* detalhe = componentes::textoSimples(idioma::t(caso.detalhe), 12, c.naSuperficieVariante);
            detalhe->setWordWrap(true);
            textos->addWidget(detalhe);
            h->addLayout(textos, 1);
            _casos->addWidget(linha);
        }
    }
    // While exporting the ring takes the download icon's place and the button waits.
    _exportar->setEnabled(!_exportando);
    _exportar->setIcon(_exportando ? QIcon() : recursos::iconeDaInterface(u"baixar"_s, c.primaria));
    _girador->setVisible(_exportando);
}

// Ends in one of three ways: saved with a notice, cancelled in silence, or failed with the
// sanitised reason. If the page still exists, each of them puts the button back.
QCoro::Task<> DiagnosticoCodingPage::exportar() {
    // The button is disabled during an export, but this also covers direct calls, so two exports
    // never run at once on a page.
    if (_exportando) co_return;
    const std::shared_ptr<bool> vivo = _vivo;
    QPointer<DiagnosticoCodingPage> eu = this;
    _exportando = true;
    _redesenhar();
    QString falha;
    try {
        // A copy in the coroutine, so the callable stays alive while awaited even if the page and
        // its member are destroyed. An empty member falls back to the file dialog.
        std::function<QCoro::Task<std::optional<QString>>(QWidget*, QString)> escolher = escolherOndeSalvar;
        if (!escolher) escolher = &perguntarOndeSalvarDiagnostico;
        const std::optional<QString> destino = co_await escolher(this, u"lumora-diagnostico-coding.json"_s);
        // The page is checked before the report is built because that reads `_avaliacao` and
        // `_fontes`. If it has gone, nothing is written even when a path was chosen.
        if (destino && *vivo) {
            const QString texto = diagnostico_coding::textoDoDiagnostico(_avaliacao, _fontes);
            // From here the write needs only the path and the finished text, both held by the
            // coroutine, so closing the page doesn't leave it reading dead members.
            co_await ArquivoAtomico::gravarTexto(*destino, texto);
            if (*vivo && eu) AvisoNoTopo::avisarNoTopo(eu, idioma::t(u"Diagnóstico sanitizado exportado."_s));
        }
    } catch (const std::exception& e) {
        // The reason may name the chosen file; what the notice shows is sanitised too.
        falha = RedatorDeSegredos::sanitizarDiagnostico(QString::fromUtf8(e.what()));
        depuracao::escrever(u"[diagnostico] exportar falhou: "_s + falha);
    }
    // Nothing below may run on a destroyed page, since it shows a notice over the page and changes
    // its members.
    if (!*vivo || !eu) co_return;
    if (!falha.isEmpty())
        AvisoNoTopo::avisarNoTopo(eu, idioma::t(u"Não foi possível exportar: %1"_s).arg(falha));
    // Reset before the redraw, which reads the flag to enable the button and hide the ring.
    _exportando = false;
    _redesenhar();
}
