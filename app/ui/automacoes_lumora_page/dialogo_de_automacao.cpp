#include "ui/automacoes_lumora_page/dialogo_de_automacao.h"

#include "core/base/relogio.h"
#include "core/texto/idioma.h"
#include "core/texto/texto_traduzivel.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/fluxo.h"
#include "ui/base/tema.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QString DialogoDeAutomacao::nomeDaFrequencia(FrequenciaAutomacao f) {
    switch (f) {
    case FrequenciaAutomacao::umaVez:
        return idioma::t(u"Uma vez"_s);
    case FrequenciaAutomacao::aCadaHora:
        return idioma::t(u"A cada hora"_s);
    case FrequenciaAutomacao::diariamente:
        return idioma::t(u"Todos os dias"_s);
    case FrequenciaAutomacao::semanalmente:
        return idioma::t(u"Toda semana"_s);
    }
    return {};
}

namespace dialogo_de_automacao {

const QList<ModeloAutomacao>& modelos() {
    static const QList<ModeloAutomacao> lista{
        {u"brilhos"_s, TEXTO_TRADUZIVEL(u"Resumo diário"_s),
         TEXTO_TRADUZIVEL(u"Receba um resumo das novidades importantes para você."_s),
         u"Prepare um resumo diário dos assuntos importantes desta conversa e destaque o que exige atenção."_s,
         FrequenciaAutomacao::diariamente},
        {u"email"_s, TEXTO_TRADUZIVEL(u"Monitor de mensagens"_s),
         TEXTO_TRADUZIVEL(u"Avise quando uma mensagem ou e-mail exigir atenção."_s),
         u"Revise as mensagens e e-mails disponíveis nas conexões desta conversa. Avise apenas quando algo realmente exigir minha atenção."_s,
         FrequenciaAutomacao::aCadaHora},
        {u"pacote"_s, TEXTO_TRADUZIVEL(u"Revisão semanal do projeto"_s),
         TEXTO_TRADUZIVEL(u"Organize progresso, decisões, pendências e próximos passos."_s),
         u"Revise o trabalho desta conversa e resuma progresso, decisões, pendências, riscos e próximos passos."_s,
         FrequenciaAutomacao::semanalmente},
        {u"grafico"_s, TEXTO_TRADUZIVEL(u"Monitor de disponibilidade"_s),
         TEXTO_TRADUZIVEL(u"Acompanhe um serviço e avise somente quando o estado mudar."_s),
         u"Verifique a disponibilidade do serviço informado nesta conversa. Fique em silêncio enquanto estiver normal e avise somente se o estado mudar."_s,
         FrequenciaAutomacao::aCadaHora},
        {u"globo"_s, TEXTO_TRADUZIVEL(u"Pesquisa periódica"_s),
         TEXTO_TRADUZIVEL(u"Acompanhe um assunto e traga apenas mudanças relevantes."_s),
         u"Pesquise atualizações relevantes sobre o assunto desta conversa, cite as fontes e avise somente quando houver novidade material."_s,
         FrequenciaAutomacao::semanalmente},
    };
    return lista;
}

QString dataCurta(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString(u"dd/MM HH:mm"_s);
}

QList<EntradaDoMotor> entradasDoMotor(const QList<ProviderProfile>& provedores,
                                      const QList<std::pair<QString, QString>>& perfis) {
    QList<EntradaDoMotor> r{{QString(), idioma::t(u"Como esta conversa"_s)}};
    for (const ProviderProfile& p : provedores) {
        QStringList modelos;
        if (!p.model.isEmpty()) modelos << p.model;
        for (const QString& m : p.modelosParaMostrar())
            if (!m.isEmpty() && !modelos.contains(m)) modelos << m;
        for (const QString& m : std::as_const(modelos))
            r.append({p.id + u"|"_s + m, m});
    }
    for (const auto& [id, nome] : perfis)
        r.append({u"perfil:"_s + id, idioma::t(u"Perfil"_s) + u": "_s + nome});
    return r;
}

} // namespace dialogo_de_automacao

namespace {

// The program's own pickers: a calendar between two days, then an hour and minute.
std::optional<QDate> diaDoCalendario(QWidget* pai, QDate inicial, QDate primeiro, QDate ultimo) {
    QDialog d(pai);
    d.setWindowTitle(idioma::t(u"Primeira execução"_s));
    auto* coluna = new QVBoxLayout(&d);
    auto* calendario = new QCalendarWidget;
    calendario->setObjectName(u"calendario"_s);
    calendario->setDateRange(primeiro, ultimo);
    calendario->setSelectedDate(inicial);
    coluna->addWidget(calendario);
    auto* botoes = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    botoes->button(QDialogButtonBox::Ok)->setText(idioma::t(u"Continuar"_s));
    botoes->button(QDialogButtonBox::Cancel)->setText(idioma::t(u"Cancelar"_s));
    QObject::connect(botoes, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(botoes, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    coluna->addWidget(botoes);
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    return calendario->selectedDate();
}

std::optional<QTime> horaDoRelogio(QWidget* pai, QTime inicial) {
    QDialog d(pai);
    d.setWindowTitle(idioma::t(u"Primeira execução"_s));
    auto* coluna = new QVBoxLayout(&d);
    auto* hora = new QTimeEdit(inicial);
    hora->setObjectName(u"hora"_s);
    hora->setDisplayFormat(u"HH:mm"_s);
    coluna->addWidget(hora);
    auto* botoes = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    botoes->button(QDialogButtonBox::Ok)->setText(idioma::t(u"Continuar"_s));
    botoes->button(QDialogButtonBox::Cancel)->setText(idioma::t(u"Cancelar"_s));
    QObject::connect(botoes, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(botoes, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    coluna->addWidget(botoes);
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    return hora->time();
}

QLabel* miniEtiqueta(const QString& texto) {
    const tema::Cores& c = tema::atual().cores();
    auto* l = componentes::rotuloDeTexto(texto);
    l->setObjectName(u"etiqueta"_s);
    l->setStyleSheet(
        u"QLabel { background: %1; color: %2; border-radius: 8px; padding: 2px 8px; font-size: %3px; }"_s.arg(
            tema::css(componentes::comAlfa(c.primaria, 0.12)), tema::css(c.naSuperficieVariante),
            QString::number(tema::tamanhoDe(tema::Papel::legenda) * tema::atual().escalaTexto(), 'f', 1)));
    return l;
}

} // namespace

DialogoDeAutomacao::DialogoDeAutomacao(const std::optional<Automacao>& atual, QList<EntradaDoMotor> motores,
                                       QWidget* pai, const std::optional<ModeloAutomacao>& modelo,
                                       const QString& instrucaoInicial)
    : QDialog(pai), escolherDia(&diaDoCalendario), escolherHora(&horaDoRelogio),
      _editando(atual.has_value()) {
    setObjectName(u"dialogo-de-automacao"_s);
    setModal(true);
    const QString titulo = atual ? idioma::t(u"Editar automação"_s) : idioma::t(u"Nova automação"_s);
    setWindowTitle(titulo);
    const tema::Cores& c = tema::atual().cores();

    auto* fora = new QVBoxLayout(this);
    fora->setContentsMargins(0, 0, 0, 0);
    auto* rolagem = new QScrollArea;
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* conteudo = new QWidget;
    conteudo->setFixedWidth(500);
    rolagem->setWidget(conteudo);
    fora->addWidget(rolagem);
    auto* coluna = new QVBoxLayout(conteudo);
    coluna->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::g);
    coluna->setSpacing(tema::espaco::p);

    auto* cabeca = new QHBoxLayout;
    cabeca->setSpacing(tema::espaco::m);
    auto* selo = componentes::iconeFixo(atual ? u"editar"_s : u"relogio"_s, c.primaria, 20);
    selo->setFixedSize(36, 36);
    selo->setAlignment(Qt::AlignCenter);
    selo->setStyleSheet(u"QLabel { background: %1; border-radius: 18px; }"_s.arg(
        tema::css(componentes::comAlfa(c.primaria, 0.14))));
    cabeca->addWidget(selo);
    cabeca->addWidget(componentes::rotulo(titulo, "tituloDeDialogo"), 1);
    auto* fechar = componentes::botaoDeIcone(u"fechar"_s, idioma::t(u"Fechar"_s));
    fechar->setObjectName(u"fechar"_s);
    cabeca->addWidget(fechar);
    coluna->addLayout(cabeca);
    auto* nota = componentes::rotulo(
        idioma::t(u"A automação usa o contexto, o projeto, as conexões e as permissões desta conversa."_s),
        "secundario");
    nota->setWordWrap(true);
    coluna->addWidget(nota);
    coluna->addSpacing(tema::espaco::xs);

    coluna->addWidget(componentes::rotulo(idioma::t(u"Nome"_s), "legenda"));
    _titulo = new QLineEdit;
    _titulo->setObjectName(u"automacao-titulo"_s);
    _titulo->addAction(recursos::iconeDaInterface(u"artigo"_s, c.naSuperficieVariante),
                       QLineEdit::LeadingPosition);
    coluna->addWidget(_titulo);

    coluna->addWidget(componentes::rotulo(idioma::t(u"O que o agente deve fazer"_s), "legenda"));
    _instrucao = new QPlainTextEdit;
    _instrucao->setObjectName(u"automacao-instrucao"_s);
    _instrucao->setPlaceholderText(
        idioma::t(u"Descreva o resultado esperado e quando o Lumora deve avisar."_s));
    _instrucao->setTabChangesFocus(true);
    {
        const int linha = _instrucao->fontMetrics().lineSpacing();
        _instrucao->setMinimumHeight(linha * 4 + 16);
        _instrucao->setMaximumHeight(linha * 7 + 16);
    }
    coluna->addWidget(_instrucao);

    coluna->addWidget(componentes::rotulo(idioma::t(u"Motor"_s), "legenda"));
    _motor = new QComboBox;
    _motor->setObjectName(u"automacao-motor"_s);
    if (motores.isEmpty()) motores.append({QString(), idioma::t(u"Como esta conversa"_s)});
    // Provider, model and profile names are outside text: a combo box shows them as written.
    for (const EntradaDoMotor& e : std::as_const(motores))
        _motor->addItem(e.rotulo, e.valor);
    coluna->addWidget(_motor);
    auto* explicacaoDoMotor = componentes::rotulo(
        idioma::t(
            u"Escolha o modelo que executa, ou um perfil de agente com instruções e ferramentas próprias."_s),
        "legenda");
    explicacaoDoMotor->setWordWrap(true);
    coluna->addWidget(explicacaoDoMotor);

    coluna->addWidget(componentes::rotulo(idioma::t(u"Repetição"_s), "legenda"));
    auto* fichas = new QWidget;
    auto* fluxo = new LayoutDeFluxo(tema::espaco::xs, tema::espaco::xs, Qt::AlignLeft, fichas);
    fluxo->setContentsMargins(0, 0, 0, 0);
    _frequencias = new QButtonGroup(this);
    _frequencias->setExclusive(true);
    for (FrequenciaAutomacao f : {FrequenciaAutomacao::umaVez, FrequenciaAutomacao::aCadaHora,
                                  FrequenciaAutomacao::diariamente, FrequenciaAutomacao::semanalmente}) {
        auto* b = new QPushButton(nomeDaFrequencia(f));
        b->setObjectName(u"frequencia-"_s + automacoes::nomeDe(f));
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setProperty("papel", u"ficha"_s);
        _frequencias->addButton(b, int(f));
        fluxo->addWidget(b);
    }
    coluna->addWidget(fichas);

    _rotuloDoIntervalo = componentes::rotulo(idioma::t(u"Intervalo em minutos (15 ou mais)"_s), "legenda");
    coluna->addWidget(_rotuloDoIntervalo);
    _intervalo = new QSpinBox;
    _intervalo->setObjectName(u"intervalo"_s);
    _intervalo->setRange(int(automacoes::kIntervaloMinimoMinutos), int(automacoes::kIntervaloMaximoMinutos));
    _intervalo->setValue(int(automacoes::kIntervaloPadraoMinutos));
    coluna->addWidget(_intervalo);

    auto* quadro = new QFrame;
    quadro->setObjectName(u"automacao-quando"_s);
    quadro->setProperty("papel", u"cartao"_s);
    auto* linhaDoQuando = new QHBoxLayout(quadro);
    linhaDoQuando->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::p, tema::espaco::p);
    linhaDoQuando->setSpacing(tema::espaco::m);
    linhaDoQuando->addWidget(componentes::iconeFixo(u"evento"_s, c.primaria, 20));
    auto* textosDoQuando = new QVBoxLayout;
    textosDoQuando->setSpacing(0);
    textosDoQuando->addWidget(componentes::rotulo(idioma::t(u"Primeira execução"_s)));
    _textoDoQuando = componentes::rotulo(QString(), "secundario");
    _textoDoQuando->setObjectName(u"quando"_s);
    textosDoQuando->addWidget(_textoDoQuando);
    linhaDoQuando->addLayout(textosDoQuando, 1);
    auto* alterar = componentes::botao(idioma::t(u"Alterar"_s), "texto");
    alterar->setObjectName(u"alterar-quando"_s);
    linhaDoQuando->addWidget(alterar);
    coluna->addWidget(quadro);

    auto* vinculo = new QHBoxLayout;
    vinculo->setSpacing(tema::espaco::xs);
    vinculo->addWidget(componentes::iconeFixo(u"link"_s, c.naSuperficieVariante, 16));
    vinculo->addWidget(componentes::rotulo(idioma::t(u"Vinculada à conversa atual"_s), "secundario"), 1);
    vinculo->addWidget(miniEtiqueta(idioma::t(u"Neste computador"_s)));
    coluna->addLayout(vinculo);

    _recusa = componentes::rotuloDeTexto();
    _recusa->setObjectName(u"recusa"_s);
    _recusa->setWordWrap(true);
    _recusa->setStyleSheet(u"QLabel { color: %1; }"_s.arg(tema::css(c.erro)));
    _recusa->hide();
    coluna->addWidget(_recusa);

    coluna->addStretch();
    auto* botoes = new QHBoxLayout;
    botoes->setContentsMargins(0, tema::espaco::p, 0, 0);
    botoes->setSpacing(tema::espaco::p);
    botoes->addStretch();
    _cancelar = componentes::botao(idioma::t(u"Cancelar"_s));
    _cancelar->setObjectName(u"cancelar"_s);
    _botaoSalvar = componentes::botao(atual ? idioma::t(u"Salvar"_s) : idioma::t(u"Agendar"_s), "preenchido");
    _botaoSalvar->setObjectName(u"salvar-automacao"_s);
    _botaoSalvar->setIcon(recursos::iconeDaInterface(atual ? u"check"_s : u"enviar"_s, c.naPrimaria));
    botoes->addWidget(_cancelar);
    botoes->addWidget(_botaoSalvar);
    coluna->addLayout(botoes);

    // The edited automation first, then the template, then an empty one.
    FrequenciaAutomacao frequencia = FrequenciaAutomacao::umaVez;
    if (atual) {
        // Outside text (the account may have written it): set as plain text.
        _titulo->setText(atual->titulo);
        _instrucao->setPlainText(atual->instrucao);
        frequencia = atual->frequencia;
        _intervalo->setValue(int(automacoes::limitarIntervalo(atual->intervaloMinutos)));
        _quando = atual->proximaExecucao;
        _perfil = atual->perfil;
        if (!atual->modelo.isEmpty()) _motorEscolhido = atual->provedorId + u"|"_s + atual->modelo;
    } else {
        if (modelo) _titulo->setText(modelo->titulo);
        if (!instrucaoInicial.trimmed().isEmpty())
            _instrucao->setPlainText(instrucaoInicial.trimmed());
        else if (modelo)
            _instrucao->setPlainText(modelo->instrucao);
        if (modelo) frequencia = modelo->frequencia;
        // Minutes are what the schedule keeps: the first run is shown at a whole minute.
        _quando = relogio::agoraMs() + 3'600'000;
        _quando -= _quando % 60'000;
    }
    _frequencias->button(int(frequencia))->setChecked(true);
    // An engine that is gone shows as the conversation's own, and is kept unless changed.
    const int escolhido = _motor->findData(!_perfil.isEmpty() ? u"perfil:"_s + _perfil : _motorEscolhido);
    _motor->setCurrentIndex(std::max(0, escolhido));

    connect(_motor, &QComboBox::activated, this, [this](int i) {
        const QString valor = _motor->itemData(i).toString();
        if (valor.startsWith(u"perfil:"_s)) {
            _perfil = valor.mid(7);
            _motorEscolhido.clear();
        } else {
            _perfil.clear();
            _motorEscolhido = valor;
        }
    });
    connect(fechar, &QToolButton::clicked, this, &QDialog::reject);
    connect(_cancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(_botaoSalvar, &QPushButton::clicked, this, &DialogoDeAutomacao::_salvar);
    connect(alterar, &QPushButton::clicked, this, &DialogoDeAutomacao::escolherData);
    connect(_frequencias, &QButtonGroup::idClicked, this, &DialogoDeAutomacao::_redesenhar);
    _redesenhar();
    // The content's width plus the scroll bar's, so that nothing is hidden under it.
    const int barra = style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
    rolagem->setMinimumWidth(500 + barra);
    resize(500 + barra, std::min(680, conteudo->sizeHint().height() + 8));
}

void DialogoDeAutomacao::_redesenhar() {
    const bool porMinutos = _frequencias->checkedId() == int(FrequenciaAutomacao::aCadaHora);
    // Shown only where it counts (a greyed "60" beside "Todos os dias" reads as part of the
    // schedule), and its place kept while hidden: the dialog never changes its height under
    // the pointer.
    for (QWidget* w : {static_cast<QWidget*>(_rotuloDoIntervalo), static_cast<QWidget*>(_intervalo)}) {
        QSizePolicy politica = w->sizePolicy();
        politica.setRetainSizeWhenHidden(true);
        w->setSizePolicy(politica);
        w->setVisible(porMinutos);
        w->setEnabled(porMinutos);
    }
    _textoDoQuando->setText(dialogo_de_automacao::dataCurta(_quando));
}

void DialogoDeAutomacao::escolherData() {
    QPointer<DialogoDeAutomacao> eu(this);
    const QDateTime agora = QDateTime::fromMSecsSinceEpoch(relogio::agoraMs()).toLocalTime();
    const QDateTime atual = QDateTime::fromMSecsSinceEpoch(_quando).toLocalTime();
    const QDate primeiro = agora.date();
    const QDate ultimo = agora.addSecs(315'360'000).date();
    // A past first run (a one-time automation that already ran) opens the calendar on today.
    const QDate inicial = std::clamp(atual.date(), primeiro, ultimo);
    const std::optional<QDate> dia =
        escolherDia ? escolherDia(this, inicial, primeiro, ultimo) : std::nullopt;
    if (!dia || !eu) return;
    const std::optional<QTime> hora =
        escolherHora ? escolherHora(this, QTime(atual.time().hour(), atual.time().minute())) : std::nullopt;
    if (!hora || !eu) return;
    _quando = QDateTime(*dia, QTime(hora->hour(), hora->minute())).toMSecsSinceEpoch();
    _quandoEscolhido = true;
    _recusa->hide();
    _redesenhar();
}

void DialogoDeAutomacao::_salvar() {
    // Without an instruction there is nothing to run: the dialog stays as it is.
    if (_instrucao->toPlainText().trimmed().isEmpty()) return;
    // A first run picked in the past would run a one-time automation at once: the person
    // picks again. A stored time left untouched while editing stays the manager's to keep.
    if ((_quandoEscolhido || !_editando) && _quando < relogio::agoraMs() - relogio::agoraMs() % 60'000) {
        _recusa->setText(idioma::t(u"Esse horário já passou. Escolha um a partir de agora."_s));
        _recusa->show();
        return;
    }
    DadosDaAutomacao d;
    d.titulo = _titulo->text();
    d.instrucao = _instrucao->toPlainText();
    d.frequencia = FrequenciaAutomacao(_frequencias->checkedId());
    d.intervaloMinutos = _intervalo->value();
    d.proximaExecucao = _quando;
    d.perfil = _perfil;
    // The provider's id ends at the first "|"; the model may hold more of them.
    const qsizetype barra = _motorEscolhido.indexOf(u'|');
    if (barra >= 0) {
        d.provedorId = _motorEscolhido.left(barra);
        d.modelo = _motorEscolhido.mid(barra + 1);
    }
    _dados = d;
    accept();
}

std::optional<DadosDaAutomacao> DialogoDeAutomacao::pedir(QWidget* pai, const std::optional<Automacao>& atual,
                                                          QList<EntradaDoMotor> motores,
                                                          const std::optional<ModeloAutomacao>& modelo,
                                                          const QString& instrucaoInicial) {
    DialogoDeAutomacao dialogo(atual, std::move(motores), pai, modelo, instrucaoInicial);
    if (dialogo.exec() != QDialog::Accepted) return std::nullopt;
    return dialogo.dados();
}
