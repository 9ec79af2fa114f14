#pragma once

// The switches of the automatic connections: one per SSH destination (with its state and
// a retry button) and the global one of the settings. Both redraw on every change of
// ConexaoAutomatica.

#include "core/app_state/servicos.h"
#include "core/projetos/projeto.h"
#include "core/terminal/conexao_automatica.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;

namespace conexao_automatica_ui {

// The automatic-connection destination of a project: its host, user and port as stored, for
// an SSH place not hosted in the cloud whose host and user are not blank; none otherwise.
std::optional<DestinoAutomatico> destinoAutomaticoDe(const std::optional<Projeto>& projeto);
// The label of a state; empty for `desligada`.
QString rotuloDoEstado(EstadoAutoConexao estado);
// Flips the destination's switch in `conexoes`; switched on with the global switch on, it
// tries at once.
QCoro::Task<> alternarConexaoAutomatica(DestinoAutomatico destino, ConexaoAutomatica& conexoes);

} // namespace conexao_automatica_ui

class InterruptorConexaoAutomatica : public QWidget {
    Q_OBJECT
public:
    explicit InterruptorConexaoAutomatica(DestinoAutomatico destino, QWidget* pai = nullptr,
                                          ConexaoAutomatica& conexoes = servicos::conexaoAutomatica());

private:
    void _redesenhar();
    ConexaoAutomatica& _conexoes;
    DestinoAutomatico _destino;
    QCheckBox* _chave;
    QLabel* _subtitulo;
    QPushButton* _tentar;
};

class ChaveGlobalConexaoAutomatica : public QWidget {
    Q_OBJECT
public:
    explicit ChaveGlobalConexaoAutomatica(QWidget* pai = nullptr,
                                          ConexaoAutomatica& conexoes = servicos::conexaoAutomatica());

private:
    void _redesenhar();
    ConexaoAutomatica& _conexoes;
    QCheckBox* _chave;
};
