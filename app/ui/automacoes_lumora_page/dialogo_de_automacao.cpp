#include "ui/automacoes_lumora_page/dialogo_de_automacao.h"

#include "core/base/relogio.h"
#include "core/texto/idioma.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QString DialogoDeAutomacao::nomeDaFrequencia(FrequenciaAutomacao f) {
    switch (f) {
    case FrequenciaAutomacao::umaVez:
        return idioma::t(u"Uma vez"_s);
    case FrequenciaAutomacao::aCadaHora:
        return idioma::t(u"A cada N minutos"_s);
    case FrequenciaAutomacao::diariamente:
        return idioma::t(u"Diariamente"_s);
    case FrequenciaAutomacao::semanalmente:
        return idioma::t(u"Semanalmente"_s);
    }
    return {};
}

namespace dialogo_de_automacao {

QList<EntradaDoMotor> entradasDoMotor(const QList<ProviderProfile>& provedores,
                                      const QList<std::pair<QString, QString>>& perfis) {
    QList<EntradaDoMotor> r{{QString(), idioma::t(u"Como esta conversa"_s)}};
    for (const ProviderProfile& p : provedores) {
        QStringList modelos;
        if (!p.model.isEmpty()) modelos << p.model;
        for (const QString& m : p.modelosParaMostrar())
            if (!m.isEmpty() && !modelos.contains(m)) modelos << m;
        for (const QString& m : std::as_const(modelos)) r.append({p.id + u"|"_s + m, m});
    }
    for (const auto& [id, nome] : perfis) r.append({u"perfil:"_s + id, idioma::t(u"Perfil"_s) + u": "_s + nome});
    return r;
}

} // namespace dialogo_de_automacao

DialogoDeAutomacao::DialogoDeAutomacao(const std::optional<Automacao>& atual, QList<EntradaDoMotor> motores,
                                       QWidget* pai)
    : QDialog(pai) {
    setObjectName(u"dialogo-de-automacao"_s);
    setModal(true);
    const QString titulo = atual ? idioma::t(u"Editar automação"_s) : idioma::t(u"Nova automação"_s);
    setWindowTitle(titulo);
    setMinimumWidth(400);

    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::g);
    coluna->setSpacing(tema::espaco::p);
    coluna->addWidget(componentes::rotulo(titulo, "tituloDeDialogo"));
    coluna->addSpacing(tema::espaco::xs);

    coluna->addWidget(componentes::rotulo(idioma::t(u"Título"_s), "legenda"));
    _titulo = new QLineEdit;
    _titulo->setObjectName(u"titulo"_s);
    _titulo->setPlaceholderText(idioma::t(u"Automação"_s));
    coluna->addWidget(_titulo);

    coluna->addWidget(componentes::rotulo(idioma::t(u"Instrução"_s), "legenda"));
    _instrucao = new QPlainTextEdit;
    _instrucao->setObjectName(u"instrucao"_s);
    _instrucao->setPlaceholderText(idioma::t(u"O que a IA deve fazer a cada execução"_s));
    _instrucao->setTabChangesFocus(true);
    _instrucao->setFixedHeight(96);
    coluna->addWidget(_instrucao);

    coluna->addWidget(componentes::rotulo(idioma::t(u"Motor"_s), "legenda"));
    _motor = new QComboBox;
    _motor->setObjectName(u"motor"_s);
    if (motores.isEmpty()) motores.append({QString(), idioma::t(u"Como esta conversa"_s)});
    // Provider, model and profile names are outside text: a combo box shows them as written.
    for (const EntradaDoMotor& e : std::as_const(motores)) _motor->addItem(e.rotulo, e.valor);
    coluna->addWidget(_motor);
    auto* explicacaoDoMotor = componentes::rotulo(
        idioma::t(u"Escolha o modelo que executa, ou um perfil de agente com instruções e ferramentas próprias."_s),
        "legenda");
    explicacaoDoMotor->setWordWrap(true);
    coluna->addWidget(explicacaoDoMotor);

    coluna->addWidget(componentes::rotulo(idioma::t(u"Frequência"_s), "legenda"));
    _frequencia = new QComboBox;
    _frequencia->setObjectName(u"frequencia"_s);
    for (FrequenciaAutomacao f : {FrequenciaAutomacao::umaVez, FrequenciaAutomacao::aCadaHora,
                                  FrequenciaAutomacao::diariamente, FrequenciaAutomacao::semanalmente})
        _frequencia->addItem(nomeDaFrequencia(f), int(f));
    coluna->addWidget(_frequencia);

    _rotuloDoIntervalo = componentes::rotulo(idioma::t(u"Intervalo em minutos (15 ou mais)"_s), "legenda");
    coluna->addWidget(_rotuloDoIntervalo);
    _intervalo = new QSpinBox;
    _intervalo->setObjectName(u"intervalo"_s);
    _intervalo->setRange(int(automacoes::kIntervaloMinimoMinutos), int(automacoes::kIntervaloMaximoMinutos));
    _intervalo->setValue(int(automacoes::kIntervaloPadraoMinutos));
    coluna->addWidget(_intervalo);

    coluna->addWidget(componentes::rotulo(idioma::t(u"Próxima execução"_s), "legenda"));
    _proxima = new QDateTimeEdit;
    _proxima->setObjectName(u"proxima"_s);
    _proxima->setCalendarPopup(true);
    _proxima->setDisplayFormat(u"dd/MM/yyyy HH:mm"_s);
    coluna->addWidget(_proxima);

    coluna->addStretch();
    auto* botoes = new QHBoxLayout;
    botoes->setContentsMargins(0, tema::espaco::p, 0, 0);
    botoes->setSpacing(tema::espaco::p);
    botoes->addStretch();
    _cancelar = componentes::botao(idioma::t(u"Cancelar"_s));
    _cancelar->setObjectName(u"cancelar"_s);
    _botaoSalvar = componentes::botao(idioma::t(u"Salvar"_s), "preenchido");
    _botaoSalvar->setObjectName(u"salvar"_s);
    botoes->addWidget(_cancelar);
    botoes->addWidget(_botaoSalvar);
    coluna->addLayout(botoes);

    // Minutes are what the schedule keeps: the next run is shown at a whole minute.
    qint64 proxima = relogio::agoraMs() + 3'600'000;
    proxima -= proxima % 60'000;
    if (atual) {
        // Outside text (the account may have written it): set as plain text.
        _titulo->setText(atual->titulo);
        _instrucao->setPlainText(atual->instrucao);
        _frequencia->setCurrentIndex(_frequencia->findData(int(atual->frequencia)));
        _intervalo->setValue(int(automacoes::limitarIntervalo(atual->intervaloMinutos)));
        proxima = atual->proximaExecucao;
        _perfil = atual->perfil;
        if (!atual->modelo.isEmpty()) _motorEscolhido = atual->provedorId + u"|"_s + atual->modelo;
    } else {
        _frequencia->setCurrentIndex(_frequencia->findData(int(FrequenciaAutomacao::diariamente)));
    }
    _proxima->setDateTime(QDateTime::fromMSecsSinceEpoch(proxima).toLocalTime());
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
    connect(_cancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(_botaoSalvar, &QPushButton::clicked, this, &DialogoDeAutomacao::_salvar);
    connect(_instrucao, &QPlainTextEdit::textChanged, this, &DialogoDeAutomacao::_redesenhar);
    connect(_frequencia, &QComboBox::currentIndexChanged, this, &DialogoDeAutomacao::_redesenhar);
    _redesenhar();
}

void DialogoDeAutomacao::_redesenhar() {
    const bool porMinutos = FrequenciaAutomacao(_frequencia->currentData().toInt()) == FrequenciaAutomacao::aCadaHora;
    // Shown only where it counts (a greyed "60" beside "Daily" reads as part of the schedule),
    // and its place kept while hidden: the dialog never changes its height under the pointer.
    for (QWidget* w : {static_cast<QWidget*>(_rotuloDoIntervalo), static_cast<QWidget*>(_intervalo)}) {
        QSizePolicy politica = w->sizePolicy();
        politica.setRetainSizeWhenHidden(true);
        w->setSizePolicy(politica);
        w->setVisible(porMinutos);
        w->setEnabled(porMinutos);
    }
    _botaoSalvar->setEnabled(!_instrucao->toPlainText().trimmed().isEmpty());
}

void DialogoDeAutomacao::_salvar() {
    if (!_botaoSalvar->isEnabled()) return;
    DadosDaAutomacao d;
    d.titulo = _titulo->text().trimmed();
    d.instrucao = _instrucao->toPlainText().trimmed();
    d.frequencia = FrequenciaAutomacao(_frequencia->currentData().toInt());
    d.intervaloMinutos = _intervalo->value();
    d.proximaExecucao = _proxima->dateTime().toMSecsSinceEpoch();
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
                                                          QList<EntradaDoMotor> motores) {
    DialogoDeAutomacao dialogo(atual, std::move(motores), pai);
    if (dialogo.exec() != QDialog::Accepted) return std::nullopt;
    return dialogo.dados();
}
