#pragma once

// Folders shared between the person's own devices on the same wi-fi: the search screen
// that finds another device sharing a folder, asks for the six-digit code shown there and
// hands back a network-folder project; and the sharing panel that shares a folder of this
// computer and shows its code. Device names, folder names, addresses and the sharing
// device's refusals are shown as plain text.
//
// Not yet: no connections list registers a paired folder without opening it, so the project
// chooser is the one way in.

#include "core/app_state/servicos.h"
#include "core/pasta_rede/cliente_de_pasta.h"
#include "core/projetos/projeto.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;
class QToolButton;
class ServidorDePasta;

namespace pasta_rede_page {

// What the search screen uses; `doSistema` is the real network and this computer's share.
struct ServicosDaProcura {
    std::function<QCoro::Task<QList<AparelhoNaRede>>()> procurar;
    std::function<QCoro::Task<PareamentoDePasta>(QString codigo, QString endereco, int porta)> parear;
    // This computer's own sharing port (0 while it shares nothing).
    std::function<int()> portaPropria;
    // This computer's own addresses: its answer is left out only when the port and the
    // address are both its own.
    std::function<QList<QHostAddress>()> enderecosProprios;
    // Drops the kept client of a project name, so the next use takes the new key.
    std::function<void(const QString&)> esquecerCliente;
    // The code prompt; none when cancelled.
    std::function<QCoro::Task<std::optional<QString>>(QWidget*, AparelhoNaRede)> pedirCodigo;

    // Over this computer's share `servidor` and its kept clients `pastas`.
    static ServicosDaProcura doSistema(ServidorDePasta& servidor = servicos::servidorDePasta(),
                                       PastasEmRede& pastas = servicos::pastasEmRede());
};

// The code prompt: "Código de <device>", six digits at most, "Cancelar" or "Abrir".
QCoro::Task<std::optional<QString>> pedirCodigo(QWidget* contexto, AparelhoNaRede aparelho);

// The search screen "Pasta de outro aparelho meu".
class Procurando : public QWidget {
    Q_OBJECT
public:
    explicit Procurando(ServicosDaProcura servicos, QWidget* pai = nullptr);

    const QList<AparelhoNaRede>& aparelhos() const { return _aparelhos; }
    bool ocupado() const { return _ocupado; }
    const QString& erro() const { return _erro; }

    QCoro::Task<> procurar();
    QCoro::Task<> entrar(AparelhoNaRede aparelho);

Q_SIGNALS:
    // Pairing went through: the new network-folder project.
    void pareado(const Projeto& projeto);

private:
    void _redesenhar();

    ServicosDaProcura _servicos;
    QList<AparelhoNaRede> _aparelhos;
    bool _ocupado = true;
    QString _erro;
    QVBoxLayout* _corpo = nullptr;
    QToolButton* _atualizar = nullptr;
    QWidget* _conteudo = nullptr;
};

// The sharing panel of one local folder: starts sharing it and shows the code.
class Compartilhando : public QWidget {
    Q_OBJECT
public:
    Compartilhando(ServidorDePasta& servidor, QString pasta, QWidget* pai = nullptr);

    QCoro::Task<> ligar();
    bool ocupado() const { return _ocupado; }
    const QString& erro() const { return _erro; }

Q_SIGNALS:
    // "Deixar ligado" or, after stopping, "Parar".
    void concluiu();

private:
    void _redesenhar();

    ServidorDePasta& _servidor;
    QString _pasta;
    bool _ocupado = true;
    QString _erro;
    QVBoxLayout* _corpo = nullptr;
    QWidget* _conteudo = nullptr;
};

// Opens the search screen in a panel 460 × 480; the new project, or none when the panel is
// closed without pairing.
QCoro::Task<std::optional<Projeto>> abrirPastaDeOutroAparelho(QWidget* contexto, ServicosDaProcura servicos);
inline QCoro::Task<std::optional<Projeto>> abrirPastaDeOutroAparelho(QWidget* contexto) {
    return abrirPastaDeOutroAparelho(contexto, ServicosDaProcura::doSistema());
}
// Opens the sharing panel of a local folder in a panel 440 × 540; completes when it closes.
QCoro::Task<> compartilharPasta(QWidget* contexto, QString pasta,
                                ServidorDePasta& servidor = servicos::servidorDePasta());

} // namespace pasta_rede_page
