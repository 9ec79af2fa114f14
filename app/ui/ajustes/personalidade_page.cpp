#include "ui/ajustes/personalidade_page.h"

#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTextCursor>
#include <QVBoxLayout>

namespace personalidade_page {

namespace {

struct Tom {
    TomPersonalidade tom;
    const char16_t* nome;
    const char16_t* rotulo;
    const char16_t* descricao;
};

constexpr Tom kTons[] = {
    {TomPersonalidade::amigavel, u"amigavel", u"Amigável",
     u"Humana, atenta e conversacional, sem perder clareza."},
    {TomPersonalidade::profissional, u"profissional", u"Profissional",
     u"Segura, organizada e cordial, com premissas e próximos passos claros."},
    {TomPersonalidade::direta, u"direta", u"Direta",
     u"Começa pela resposta e corta introduções, repetição e encerramentos."},
    {TomPersonalidade::fria, u"fria", u"Fria",
     u"Neutra, impessoal e factual, sem conversa social ou emojis."},
    {TomPersonalidade::personalizada, u"personalizada", u"Personalizada",
     u"Você define a voz do Lumora e usa atalhos para montar as instruções."},
};

const Tom& doTom(TomPersonalidade tom) {
    for (const Tom& t : kTons)
        if (t.tom == tom) return t;
    return kTons[0];
}

} // namespace

QList<TomPersonalidade> tons() {
    QList<TomPersonalidade> lista;
    for (const Tom& t : kTons)
        lista << t.tom;
    return lista;
}

QString nomeDoTom(TomPersonalidade tom) {
    return QString::fromUtf16(doTom(tom).nome);
}

QString rotuloDaPersonalidade(TomPersonalidade tom) {
    return idioma::t(QString::fromUtf16(doTom(tom).rotulo));
}

QString descricaoDaPersonalidade(TomPersonalidade tom) {
    return idioma::t(QString::fromUtf16(doTom(tom).descricao));
}

} // namespace personalidade_page

namespace {

QString t(const char16_t* texto) {
    return idioma::t(QString::fromUtf16(texto));
}

// A small line drawing (a shield or a check) in the given colour.
QPixmap desenho(bool escudo, const QColor& cor, int lado) {
    QPixmap p(lado * 2, lado * 2);
    p.setDevicePixelRatio(2);
    p.fill(Qt::transparent);
    QPainter pintor(&p);
    pintor.setRenderHint(QPainter::Antialiasing);
    pintor.setPen(QPen(cor, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const double l = lado;
    QPainterPath caminho;
    if (escudo) {
        caminho.moveTo(l * 0.5, l * 0.1);
        caminho.lineTo(l * 0.85, l * 0.24);
        caminho.cubicTo(l * 0.85, l * 0.58, l * 0.7, l * 0.8, l * 0.5, l * 0.92);
        caminho.cubicTo(l * 0.3, l * 0.8, l * 0.15, l * 0.58, l * 0.15, l * 0.24);
        caminho.closeSubpath();
    } else {
        caminho.moveTo(l * 0.2, l * 0.52);
        caminho.lineTo(l * 0.42, l * 0.74);
        caminho.lineTo(l * 0.82, l * 0.3);
    }
    pintor.drawPath(caminho);
    return p;
}

QFrame* cartao() {
    auto* c = new QFrame;
    c->setProperty("papel", QStringLiteral("cartao"));
    return c;
}

void porCursorNoFim(QPlainTextEdit* editor) {
    QTextCursor cursor = editor->textCursor();
    cursor.movePosition(QTextCursor::End);
    editor->setTextCursor(cursor);
}

} // namespace

QList<QPair<QString, QString>> PersonalidadePage::atalhosParaTeste() {
    static const std::pair<const char16_t*, const char16_t*> kAtalhos[] = {
        {u"Puxe assunto", u"Puxe assunto: reconheça algo relevante que eu disse antes de responder."},
        {u"Tenha opinião", u"Tenha opinião fundamentada e diga com respeito quando eu estiver me enganando."},
        {u"Sugira caminhos", u"Sugira caminhos úteis que eu talvez ainda não tenha considerado."},
        {u"Pergunte de volta",
         u"Faça uma pergunta de volta quando houver espaço natural para continuar a conversa."},
        {u"Frases curtas", u"Prefira frases e parágrafos curtos."},
        {u"Sem listas", u"Evite listas e tópicos quando uma conversa natural for mais clara."},
        {u"Sem encerramento robótico",
         u"Não encerre com frases automáticas como “posso ajudar em algo mais?”."},
        {u"Explique como gente", u"Explique de forma simples, concreta e sem jargão desnecessário."},
        {u"Questione com respeito",
         u"Questione minhas premissas com respeito quando enxergar um risco ou contradição."},
        {u"Seja proativa", u"Se perceber um próximo passo útil e seguro, ofereça-o sem esperar que eu peça."},
    };
    QList<QPair<QString, QString>> lista;
    for (const auto& [rotulo, instrucao] : kAtalhos)
        lista.append({t(rotulo), t(instrucao)});
    return lista;
}

PersonalidadePage::PersonalidadePage(AjustesDaConversa& ajustes, QWidget* pai, ServicosDosAjustes servicos)
    : QWidget(pai), _ajustes(ajustes) {
    Store& store = servicos.store;
    tomParaTeste = personalidade::tomPersonalidadeDe(store.personalidade());
    const tema::Cores& cores = tema::atual().cores();
    // Saving is only possible after a change: the disabled buttons must look it.
    setStyleSheet(u"QPushButton:disabled { color: %1; }\n"
                  u"QPushButton[papel=\"preenchido\"]:disabled { background: %2; color: %1; }\n"_qs.arg(
                      tema::css(cores.naSuperficieVariante), tema::css(cores.superficieVariante)));

    auto* fora = new QVBoxLayout(this);
    fora->setContentsMargins(0, 0, 0, 0);
    fora->setSpacing(0);

    // Title bar: the page's name and the quick save.
    auto* barra = new QWidget;
    barra->setProperty("papel", QStringLiteral("barra"));
    barra->setAttribute(Qt::WA_StyledBackground);
    auto* linhaDaBarra = new QHBoxLayout(barra);
    linhaDaBarra->setContentsMargins(tema::espaco::g, tema::espaco::p, tema::espaco::g, tema::espaco::p);
    linhaDaBarra->addWidget(componentes::rotulo(t(u"Personalidade"), "tituloDaBarra"), 1);
    _salvarNaBarra = componentes::botao(t(u"Salvar"));
    _salvarNaBarra->setObjectName(QStringLiteral("salvar-barra"));
    linhaDaBarra->addWidget(_salvarNaBarra);
    fora->addWidget(barra);

    QVBoxLayout* coluna = nullptr;
    QScrollArea* rolagem = componentes::paginaRolavel(coluna, 860);
    fora->addWidget(rolagem, 1);

    coluna->addWidget(componentes::rotulo(t(u"Como o Lumora conversa com você"), "tituloDePagina"));
    coluna->addWidget(
        componentes::rotulo(t(u"Escolha um tom pronto ou monte o seu. A personalidade vale para "
                              u"chats novos e antigos, em qualquer modelo."),
                            "secundario"));

    // The tone card.
    auto* tom = cartao();
    auto* colunaDoTom = new QVBoxLayout(tom);
    colunaDoTom->setContentsMargins(tema::espaco::g, tema::espaco::g, tema::espaco::g, tema::espaco::g);
    colunaDoTom->setSpacing(tema::espaco::p);
    colunaDoTom->addWidget(componentes::rotulo(t(u"Tom das respostas"), "tituloDeLista"));
    _descricao = componentes::rotulo(QString(), "secundario");
    _descricao->setObjectName(QStringLiteral("descricao-personalidade"));
    colunaDoTom->addWidget(_descricao);
    auto* linhaDaEscolha = new QHBoxLayout;
    auto* rotuloDaEscolha = componentes::rotulo(t(u"Personalidade"));
    rotuloDaEscolha->setWordWrap(false);
    _escolha = new QComboBox;
    _escolha->setObjectName(QStringLiteral("tom-personalidade"));
    rotuloDaEscolha->setBuddy(_escolha);
    for (TomPersonalidade x : personalidade_page::tons())
        _escolha->addItem(personalidade_page::rotuloDaPersonalidade(x), int(x));
    _escolha->setCurrentIndex(_escolha->findData(int(tomParaTeste)));
    linhaDaEscolha->addWidget(rotuloDaEscolha);
    linhaDaEscolha->addWidget(_escolha, 1);
    colunaDoTom->addLayout(linhaDaEscolha);
    coluna->addWidget(tom);

    // The custom instructions card, and the empty place that stands for it on ready tones.
    auto* personalizada = cartao();
    _personalizada = personalizada;
    _personalizada->setObjectName(QStringLiteral("personalidade-personalizada"));
    auto* colunaPersonalizada = new QVBoxLayout(_personalizada);
    colunaPersonalizada->setContentsMargins(tema::espaco::g, tema::espaco::g, tema::espaco::g,
                                            tema::espaco::g);
    colunaPersonalizada->setSpacing(tema::espaco::p);
    auto* cabecalho = new QHBoxLayout;
    cabecalho->addWidget(componentes::rotulo(t(u"Instruções personalizadas"), "tituloDeLista"), 1);
    auto* usarModelo = componentes::botao(t(u"Usar modelo Lumora"));
    usarModelo->setObjectName(QStringLiteral("usar-modelo"));
    cabecalho->addWidget(usarModelo);
    colunaPersonalizada->addLayout(cabecalho);
    colunaPersonalizada->addWidget(componentes::rotulo(
        t(u"Escreva livremente ou toque nos atalhos para acrescentar comportamentos."), "secundario"));
    promptParaTeste = new QPlainTextEdit;
    promptParaTeste->setObjectName(QStringLiteral("prompt-personalidade"));
    promptParaTeste->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    promptParaTeste->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    promptParaTeste->setPlaceholderText(t(u"Descreva como você quer que o Lumora converse e trabalhe."));
    const int linha = promptParaTeste->fontMetrics().lineSpacing();
    const int margens =
        int(promptParaTeste->document()->documentMargin() * 2) + promptParaTeste->frameWidth() * 2;
    promptParaTeste->setMinimumHeight(linha * 8 + margens);
    promptParaTeste->setMaximumHeight(linha * 18 + margens);
    _escrevendo = true;
    // Never saved: the house text as it stands, final line break included.
    promptParaTeste->setPlainText(store.personalidadePersonalizada());
    _escrevendo = false;
    _ultimoTexto = promptParaTeste->toPlainText();
    colunaPersonalizada->addWidget(promptParaTeste);
    _contador = componentes::rotulo(QString(), "legenda");
    _contador->setAlignment(Qt::AlignRight);
    colunaPersonalizada->addWidget(_contador);
    colunaPersonalizada->addWidget(componentes::rotulo(t(u"Atalhos de comportamento"), "tituloDeLista"));
    auto* grade = new QGridLayout;
    grade->setSpacing(tema::espaco::p);
    const auto atalhos = atalhosParaTeste();
    for (int i = 0; i < atalhos.size(); ++i) {
        auto* chip = componentes::botao(atalhos[i].first);
        chip->setObjectName(u"atalho-"_qs + QString::number(i));
        connect(chip, &QPushButton::clicked, this,
                [this, instrucao = atalhos[i].second] { adicionarParaTeste(instrucao); });
        grade->addWidget(chip, i / 3, i % 3);
    }
    colunaPersonalizada->addLayout(grade);
    coluna->addWidget(_personalizada);
    _pronta = new QWidget;
    _pronta->setObjectName(QStringLiteral("personalidade-pronta"));
    coluna->addWidget(_pronta);

    // The note on what the personality does not change.
    auto* nota = new QFrame;
    nota->setProperty("papel", QStringLiteral("aviso"));
    auto* linhaDaNota = new QHBoxLayout(nota);
    linhaDaNota->setContentsMargins(tema::espaco::m, tema::espaco::m, tema::espaco::m, tema::espaco::m);
    auto* escudo = new QLabel;
    escudo->setPixmap(desenho(true, cores.primaria, tema::icone::acao));
    escudo->setAlignment(Qt::AlignTop);
    linhaDaNota->addWidget(escudo);
    linhaDaNota->addWidget(
        componentes::rotulo(t(u"A personalidade muda o jeito de responder, não as regras de "
                              u"segurança, permissões ou ferramentas.")),
        1);
    coluna->addWidget(nota);

    auto* linhaDoSalvar = new QHBoxLayout;
    _salvarGrande = componentes::botao(QString(), "preenchido");
    _salvarGrande->setObjectName(QStringLiteral("salvar-personalidade"));
    _progresso = new QProgressBar;
    _progresso->setRange(0, 0);
    _progresso->setTextVisible(false);
    _progresso->setFixedSize(tema::icone::acao * 2, 4);
    linhaDoSalvar->addWidget(_salvarGrande, 1);
    linhaDoSalvar->addWidget(_progresso);
    coluna->addLayout(linhaDoSalvar);
    coluna->addStretch();

    connect(_escolha, &QComboBox::activated, this, [this](int indice) {
        const QVariant dado = _escolha->itemData(indice);
        if (dado.isValid()) _escolherTom(TomPersonalidade(dado.toInt()));
    });
    connect(usarModelo, &QPushButton::clicked, this, &PersonalidadePage::_usarModeloConversacional);
    connect(promptParaTeste, &QPlainTextEdit::textChanged, this, [this] {
        _limitarDigitacao();
        _marcarAlteracao();
    });
    const auto salvar = [this] { assincrono::soltar(_salvar(), u"[personalidade] "_qs); };
    connect(_salvarNaBarra, &QPushButton::clicked, this, salvar);
    connect(_salvarGrande, &QPushButton::clicked, this, salvar);
    _redesenhar();
}

QString PersonalidadePage::aviso() const {
    return _aviso;
}

void PersonalidadePage::_limitarDigitacao() {
    const QString texto = promptParaTeste->toPlainText();
    if (!_escrevendo && texto.size() > kLimiteDoTexto && texto.size() > _ultimoTexto.size()) {
        // Typed input past the limit is cut; text that was already longer stays as it was.
        const QString mantido =
            _ultimoTexto.size() >= kLimiteDoTexto ? _ultimoTexto : texto.left(kLimiteDoTexto);
        const QSignalBlocker calado(promptParaTeste);
        promptParaTeste->setPlainText(mantido);
        porCursorNoFim(promptParaTeste);
    }
    _ultimoTexto = promptParaTeste->toPlainText();
    _contador->setText(u"%1/%2"_qs.arg(_ultimoTexto.size()).arg(kLimiteDoTexto));
}

void PersonalidadePage::_marcarAlteracao() {
    if (alteradoParaTeste) return;
    alteradoParaTeste = true;
    _redesenhar();
}

void PersonalidadePage::_escolherTom(TomPersonalidade tom) {
    if (tom == tomParaTeste) return;
    tomParaTeste = tom;
    alteradoParaTeste = true;
    if (tom == TomPersonalidade::personalizada && promptParaTeste->toPlainText().trimmed().isEmpty()) {
        _escrevendo = true;
        promptParaTeste->setPlainText(Store::personalidadePadrao().trimmed());
        _escrevendo = false;
    }
    _redesenhar();
}

void PersonalidadePage::adicionarParaTeste(const QString& instrucao) {
    const QString novo = personalidade::acrescentarInstrucao(promptParaTeste->toPlainText(), instrucao);
    if (novo != promptParaTeste->toPlainText()) {
        _escrevendo = true;
        promptParaTeste->setPlainText(novo);
        _escrevendo = false;
    }
    porCursorNoFim(promptParaTeste);
}

void PersonalidadePage::_usarModeloConversacional() {
    _escrevendo = true;
    promptParaTeste->setPlainText(Store::personalidadePadrao().trimmed());
    _escrevendo = false;
    porCursorNoFim(promptParaTeste);
}

QCoro::Task<> PersonalidadePage::_salvar() {
    if (salvandoParaTeste) co_return;
    QPointer<PersonalidadePage> eu(this);
    salvandoParaTeste = true;
    _redesenhar();
    const QString tom = personalidade_page::nomeDoTom(tomParaTeste);
    const QString texto = promptParaTeste->toPlainText();
    bool gravou = false;
    try {
        gravou = co_await _ajustes.definirPersonalidade(tom, texto);
    } catch (...) {
        depuracao::escrever(u"[personalidade] não foi possível salvar: "_qs +
                            depuracao::textoDoErro(std::current_exception()));
    }
    if (!eu) co_return;
    salvandoParaTeste = false;
    // A failed write keeps the page changed, so the person can try again.
    if (gravou) alteradoParaTeste = false;
    _aviso = gravou ? t(u"Personalidade aplicada a todos os chats.")
                    : t(u"Não foi possível salvar a personalidade. Tente de novo.");
    AvisoNoTopo::esconderAvisos();
    AvisoNoTopo::avisarNoTopo(this, _aviso);
    _redesenhar();
}

void PersonalidadePage::_redesenhar() {
    const bool podeSalvar = alteradoParaTeste && !salvandoParaTeste;
    _salvarNaBarra->setEnabled(podeSalvar);
    _salvarGrande->setEnabled(podeSalvar);
    _salvarGrande->setText(alteradoParaTeste ? t(u"Salvar personalidade") : t(u"Personalidade salva"));
    _salvarGrande->setIcon(salvandoParaTeste
                               ? QIcon()
                               : QIcon(desenho(false, tema::atual().cores().naPrimaria, tema::icone::acao)));
    _progresso->setVisible(salvandoParaTeste);
    _descricao->setText(personalidade_page::descricaoDaPersonalidade(tomParaTeste));
    const int indice = _escolha->findData(int(tomParaTeste));
    if (_escolha->currentIndex() != indice) _escolha->setCurrentIndex(indice);
    const bool personalizada = tomParaTeste == TomPersonalidade::personalizada;
    _personalizada->setVisible(personalizada);
    _pronta->setVisible(!personalizada);
    _contador->setText(u"%1/%2"_qs.arg(promptParaTeste->toPlainText().size()).arg(kLimiteDoTexto));
}
