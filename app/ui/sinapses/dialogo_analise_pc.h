#pragma once

// Before a companion looks at this computer the person chooses what it may see and reads the
// exact text that would go: five scopes, "Ver prévia" collects (metadata only), the preview is
// shown read-only and "Enviar para a Zerudad" closes the dialog with that same text.

#include "sinapses/analise_pc.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>

class QCheckBox;
class SinapsesEstado;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace sinapse_page {

struct ServicosDaAnaliseDoPc {
    FontesDaAnalise fontes = AnaliseDoPc::fontesDoPrograma();
    // The collection itself; none: AnaliseDoPc::coletar (tests hold one back).
    std::function<QCoro::Task<QString>(EscopoDaAnalise, Zerudad, QStringList, FontesDaAnalise)> coletar;
};

class DialogoAnaliseDoPc : public QDialog {
    Q_OBJECT
public:
    DialogoAnaliseDoPc(Zerudad sinapse, QStringList pastas, ServicosDaAnaliseDoPc servicos = {},
                       QWidget* pai = nullptr);
    ~DialogoAnaliseDoPc() override;

    const EscopoDaAnalise& escopo() const { return _escopo; }
    bool historicoPermitido() const { return _historicoPermitido; }
    bool coletando() const { return _coletando; }
    const std::optional<QString>& previa() const { return _previa; }
    const std::optional<QString>& erro() const { return _erro; }
    // What "Enviar para a Zerudad" handed over; none until then.
    const std::optional<QString>& resultado() const { return _resultado; }

    QCoro::Task<> _coletar();

private:
    void _montar();
    QCheckBox* _caixa(QVBoxLayout* coluna, const QString& titulo, bool EscopoDaAnalise::*campo,
                      bool habilitada = true, const QString& motivo = {});

    Zerudad _sinapse;
    QStringList _pastas;
    ServicosDaAnaliseDoPc _servicos;
    EscopoDaAnalise _escopo;
    bool _historicoPermitido = false;
    bool _coletando = false;
    std::optional<QString> _previa;
    std::optional<QString> _erro;
    std::optional<QString> _resultado;
    QVBoxLayout* _corpo = nullptr;
    // Tells the answers that arrive late that the dialog is gone.
    std::shared_ptr<bool> _vivo = std::make_shared<bool>(true);
};

// Opens the dialog over `pai` and answers the text to send, or none when it was closed.
QCoro::Task<std::optional<QString>> escolherAnaliseDoPc(QWidget* pai, Zerudad sinapse, QStringList pastas,
                                                        ServicosDaAnaliseDoPc servicos);

// The panel's analysis: the dialog, then (the panel still shown, the account the same) the
// confirmed text sent into the companion's conversation and the activity "Análise do
// computador" reported, "ok" when it went out, else "pedindo".
QCoro::Task<> analisarComputador(QWidget* painel, QString sinapseId, SinapsesEstado& estado,
                                 ServicosDaAnaliseDoPc servicos = {});

} // namespace sinapse_page
