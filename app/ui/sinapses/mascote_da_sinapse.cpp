#include "ui/sinapses/mascote_da_sinapse.h"

#include "sinapses/personagem_da_sinapse.h"

#include <QPainter>

MascoteDaSinapse::MascoteDaSinapse(AparenciaDaSinapse aparencia, HumorDaSinapse humor, int tamanho,
                                   QWidget* pai)
    : QWidget(pai), _aparencia(std::move(aparencia)), _humor(humor) {
    setObjectName(QStringLiteral("mascote-da-sinapse"));
    setFixedSize(tamanho, tamanho);
    setAttribute(Qt::WA_TranslucentBackground);
}

MascoteDaSinapse::~MascoteDaSinapse() {
    if (_motor) _motor->deixarDeOuvir(_conexao);
}

void MascoteDaSinapse::definirAparencia(AparenciaDaSinapse aparencia) {
    _aparencia = std::move(aparencia);
    update();
}

void MascoteDaSinapse::seguir(VigiaDoHumor& motor, bool neutroAcena) {
    if (_motor) _motor->deixarDeOuvir(_conexao);
    _escuta = std::make_unique<QObject>();
    _motor = &motor;
    const auto ler = [this, neutroAcena] {
        if (!_motor) return;
        const HumorDaSinapse h = _motor->humor();
        _humor = neutroAcena && h == HumorDaSinapse::neutro ? HumorDaSinapse::acenando : h;
        update();
    };
    _conexao = motor.ouvir(_escuta.get(), ler);
    ler();
}

void MascoteDaSinapse::definirOlhar(QPointF olhar) {
    if (olhar == _olhar) return;
    _olhar = olhar;
    update();
}

void MascoteDaSinapse::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const PersonagemDaSinapse personagem{aparencia::formaDaAparencia(_aparencia),
                                         aparencia::corDaAparencia(_aparencia), _humor, _olhar};
    personagem.paint(p, size());
}
