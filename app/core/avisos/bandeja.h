#pragma once

// The tray icon with its menu, the close-to-tray rule and the one quit routine of the
// main window process. In a secondary window process every operation does nothing.

#include <QCoro/QCoroTask>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include <QWindow>

#include "plataforma/bandeja_do_sistema.h"

struct InformacoesDaBandeja {
    QString conta, plano, uso, dica;
    bool operator==(const InformacoesDaBandeja&) const = default;
};

namespace bandeja {

InformacoesDaBandeja montarInformacoesDaBandeja(bool conectado, const QString& email, const QString& nome,
                                                const QString& plano, bool usoConhecido = false,
                                                bool ilimitado = false, qint64 usado = 0, qint64 limite = 0);
QString mensagemChatsTrabalhando(int quantidade);
// "999", "1,0 mil", "1,5 mi".
QString quantidadeCurtaParaTeste(qint64 n);
QString inicialMaiusculaParaTeste(const QString& texto);

} // namespace bandeja

// What the tray asks of the main window's side: the usage page, whether a close hides the
// window to the tray, the person's confirmation of a quit, the shutdown before it and the
// badge's clean-up. Each one left as it is here is what the tray does with no side named: a
// close hides, and a quit goes on unasked with nothing before it and nothing cleaned.
class AcoesDaBandeja {
public:
    virtual ~AcoesDaBandeja() = default;
    virtual void abrirUso() {}
    virtual bool fecharNaBandeja() { return true; }
    virtual QCoro::Task<bool> confirmarSaida() { co_return true; }
    virtual QCoro::Task<> antesDeSair() { co_return; }
    virtual QCoro::Task<> limparContador() { co_return; }
};

class Bandeja : public QObject {
    Q_OBJECT
public:
    // The program's tray is the root's, made on first use and kept for the whole process; the
    // window root and the central state take it from servicos.h.
    Bandeja();
    static bool suportado();

    // The main window, and how it is destroyed at the end of a quit (default: close it
    // and leave the event loop).
    void definirJanela(QWindow* janela);
    QWindow* janela() const { return _janela; }
    void definirDestruicao(std::function<void()> destruir) { _destruir = std::move(destruir); }
    void definirKit(std::unique_ptr<KitDaBandeja> kit);
    // The main window's side, named by the start-up wiring and kept by it while named (none:
    // the defaults of AcoesDaBandeja).
    void definirAcoes(AcoesDaBandeja* acoes) { _acoesNomeadas = acoes; }
    AcoesDaBandeja* acoes() const { return _acoesNomeadas; }

    // Set by the start sequence before `ligar`.
    bool iniciarOculta = false;

    QCoro::Task<> prepararFechamento();
    QCoro::Task<> ligar();
    QCoro::Task<> atualizar(InformacoesDaBandeja info);
    QCoro::Task<> mostrar();
    QCoro::Task<> sair();
    QCoro::Task<> limpar();
    void aoClicarNoMenu(const QString& chave);

    bool ligada() const { return _ligada; }
    bool saindo() const { return _saindo; }
    bool saidaEmCurso() const { return _saidaEmCurso; }
    const QList<ItemDaBandeja>& itens() const { return _itens; }
    const InformacoesDaBandeja& informacoes() const { return _info; }

    ~Bandeja() override;

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override;

private:
    QCoro::Task<> _aoPedirFechamento();
    void _ocultarOuMinimizar();
    void _desenharMenu();
    KitDaBandeja& _kit();
    AcoesDaBandeja& _acoes();

    QPointer<QWindow> _janela;
    std::unique_ptr<KitDaBandeja> _kitDaBandeja;
    std::function<void()> _destruir;
    AcoesDaBandeja* _acoesNomeadas = nullptr;
    QList<ItemDaBandeja> _itens;
    InformacoesDaBandeja _info{{}, {}, {}, QStringLiteral("Lumora")};
    bool _ligada = false;
    bool _ouvindoJanela = false;
    bool _impedindoFechar = false;
    bool _saindo = false;
    bool _saidaEmCurso = false;
    int _vezesDesenhado = 0;

    int _desenhos() const { return _vezesDesenhado; }
};
