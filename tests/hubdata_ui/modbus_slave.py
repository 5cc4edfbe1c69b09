#!/usr/bin/env python3
"""A standard Modbus RTU slave (pymodbus) for the hub data tests.

Usage: modbus_slave.py DEVICE SLAVE REGISTERS_FILE
REGISTERS_FILE holds one "address value" pair a line (decimal). The slave
serves them as holding registers; any other address gets exception 2.
"""
import sys

from pymodbus.datastore import ModbusServerContext, ModbusSlaveContext, ModbusSparseDataBlock
from pymodbus.server import StartSerialServer
from pymodbus.transaction import ModbusRtuFramer


def main():
    device, slave, path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    values = {}
    with open(path, encoding="ascii") as f:
        for line in f:
            if line.strip():
                a, v = line.split()
                values[int(a)] = int(v)
    block = ModbusSparseDataBlock(values)
    store = ModbusSlaveContext(hr=block, zero_mode=True)
    context = ModbusServerContext(slaves={slave: store}, single=False)
    print("ready", flush=True)
    StartSerialServer(context=context, framer=ModbusRtuFramer, port=device, baudrate=19200)


if __name__ == "__main__":
    main()
